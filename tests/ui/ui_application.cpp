// The one QApplication of the widget tests, created before the first test runs. The offscreen
// screen is made 1280 x 1024 so that the terminal's display check passes as on a real one;
// ZENTOVA_TEST_SCREEN ("1920x1080") gives it another size, for the tests of the display sizes.
#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QApplication::instance())
            return;
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform == "offscreen") {
            // One file per process: tests run in parallel.
            const QString config = QDir::tempPath() + "/zentova-ui-tests-screen-" + QString::number(getpid()) + ".json";
            int width = 1280;
            int height = 1024;
            const QList<QByteArray> size = qgetenv("ZENTOVA_TEST_SCREEN").split('x');
            if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
                width = size[0].toInt();
                height = size[1].toInt();
            }
            QFile file(config);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(QString(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1, "height": %2,
                              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                               .arg(width)
                               .arg(height)
                               .toUtf8());
            file.close();
            qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        }
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
