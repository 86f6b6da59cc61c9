// The one QApplication of the installer tests, with the hand-over timer the installer runs.
#include "common/implicit_timer.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class InstallerApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "installer_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        zentova::EnableImplicitSync(5);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new InstallerApplicationEnvironment);

} // namespace
