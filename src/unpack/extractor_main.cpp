// Program entry of the self-extractor: checks its own file, unpacks what it carries into a new
// temporary folder, runs the carried program and removes the folder again.
#include "unpack/ui/extract_window.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    // Without a screen the extractor still unpacks and starts what it carries.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Extracting..."));

    std::error_code error;
    const auto ownPath = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        zentova::ShowExtractorMessage("Extraction Failed", "Cannot find the program's own file.");
        return 1;
    }
    zentova::TForm1 form(ownPath.string());
    if (!form.FormCreate())
        return 1;
    return application.exec();
}
