// Program entry of the installer: installs Zentova from "Installer.refc" and "PackageData.refc"
// beside the program. ZENTOVA_PROGRAM_FILES and ZENTOVA_INSTALL_RECORDS move the program-files
// folder (/opt) and the installation record (/var/lib/zentova); ZENTOVA_INSTALL_UNATTENDED=1
// answers every page as Next would, with the licence accepted and an earlier installation
// upgraded.
#include "common/error_reporter.h"
#include "common/exception.h"
#include "common/implicit_timer.h"
#include "installer/install_package.h"
#include "common/install_record.h"
#include "installer/ui/wizard_window.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

bool Unattended()
{
    const char* value = std::getenv("ZENTOVA_INSTALL_UNATTENDED");
    return value && std::string(value) == "1";
}

// The wizard's window once it is up: error reports sit on it.
QWidget* g_window = nullptr;

// The platform's error report: the message in plain words (a damaged package is said to be one),
// then the installer ends with a failure.
void ReportAndEnd(const std::string& className, const std::string& message)
{
    const std::string text = zentova::InstallFailureText(className, message);
    std::cerr << "installer: " << className << ": " << text << '\n';
    if (!Unattended() && !QApplication::platformName().startsWith(QStringLiteral("offscreen")))
        QMessageBox::critical(g_window, QStringLiteral("Qel"), QString::fromStdString(text));
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace zentova;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromLatin1(kInstallerTitle));
    SetErrorReporter([](const std::string& className, const std::string& message) {
        // Worker errors arrive on their own thread; the report is shown from the main thread.
        QMetaObject::invokeMethod(qApp, [className, message] { ReportAndEnd(className, message); },
                                  Qt::QueuedConnection);
    });
    EnableImplicitSync(5);
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    TInstallerOptions options;
    options.installerFolder = WithTrailingSlash(self.parent_path().string());
    options.programFiles = ProgramFilesFolder();
    options.recordFolder = InstallRecordFolder();
    options.unattended = Unattended() ? TUnattended::Yes : TUnattended::No;
    try {
        TForm1 form(options);
        g_window = &form;
        form.FormCreate();
        return application.exec();
    } catch (const std::exception& failure) {
        g_window = nullptr;
        ReportAndEnd(ExceptionClassName(failure), failure.what());
    }
    return 1;
}
