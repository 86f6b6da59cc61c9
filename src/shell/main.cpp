// Program entry of the terminal program: the run mode, the checks before the main window, the
// main window's creation and the event loop.
#include "net/socket_layer.h"
#include "shell/module_profile.h"
#include "shell/programs.h"
#include "shell/run_mode.h"
#include "shell/unhandled_errors.h"
#include "shell/ui/first_start.h"
#include "shell/ui/application.h"
#include "shell/ui/main_window.h"
#include "store/data_store.h"
#include "store/user_activity_log.h"

#include <QDir>

#include <cstdlib>
#include <ctime>

using namespace zentova;

namespace {

// Without a usable module profile this is the installation's first start: the owner chooses the
// modules (and a terminal that keeps its data on an empty folder starts a new shop), and the
// start goes straight on.
void fileerror(const TRunMode& mode)
{
    if (!RunFirstStart(mode, TDataStore::Current().ProgramDir()))
        endprogram();
}

void CheckNotClientBuildFile(const TRunMode& mode)
{
    TProfileCheck check = CheckModuleProfile(ReadModuleProfile(DynCompat("BLD")));
    if (check == TProfileCheck::Missing) {
        fileerror(mode);
        check = CheckModuleProfile(ReadModuleProfile(DynCompat("BLD")));
        if (check == TProfileCheck::Missing)
            endprogram();
    }
    if (check == TProfileCheck::RemoteClient)
        RunProgramQT(TDataStore::Current().ProgramDir() + "KelvarRemoteLoader", "");
}

} // namespace

int main(int argc, char** argv)
{
    // Before any file or socket is opened: network peers and data files share the descriptors.
    RaiseDescriptorLimit();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const TRunMode mode = ParseRunMode(arguments);
    // The browser-ordering instance creates its windows but never shows them.
    if (mode.IsHTML)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    SetProgramInvocation(QCoreApplication::applicationFilePath().toStdString(), arguments);
    qInfo("zentova: started as %s", CreateParamString(arguments).c_str());

    std::unique_ptr<TDataStore> store = TDataStore::ForRunningProgram();
    TDataStore::SetCurrent(store.get());
    SetEndProgramCleanup([&store] { store.reset(); });
    TUserActivityLog activityLog;
    CheckNotClientBuildFile(mode);
    const TModuleProfile profile = *ReadModuleProfile(DynCompat("BLD"));

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Tmfrm mainWindow(mode, profile, activityLog);
    try {
        if (!mainWindow.Create())
            FullTerminate();
    } catch (...) {
        HandleUnhandledException(std::current_exception());
    }
    mainWindow.StartAfterCreation();
    if (!mode.IsHTML)
        mainWindow.show();
    const int result = application.exec();
    store.reset();
    return result;
}
