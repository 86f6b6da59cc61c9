// The one QGuiApplication of the printing tests: fonts and painting need it.
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class QtGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QGuiApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "printing_tests";
        static char* argv[] = {name, nullptr};
        m_application = new QGuiApplication(argc, argv);
    }
    // Ending the application frees the font caches, so that leak checks see only our own memory.
    void TearDown() override
    {
        delete m_application;
        m_application = nullptr;
    }

private:
    QGuiApplication* m_application = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtGuiEnvironment);

} // namespace
