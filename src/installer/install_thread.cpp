// The install worker and the copying of the package.
#include "installer/install_thread.h"

#include "common/builtin_keys.h"
#include "common/implicit_sync.h"
#include "common/refc_container.h"
#include "common/refc_paths.h"
#include "common/stream.h"
#include "installer/command_runner.h"
#include "installer/destination_folder.h"
#include "installer/install_places.h"
#include "common/install_record.h"

#include <cmath>

namespace zentova {

bool CopyPackage(const std::string& packagePath, const std::string& destination,
                 const std::function<void(int)>& progress, const std::function<bool()>& retry)
{
    TREFC package(packagePath, nullptr, PackageKey());
    const int count = package.Count();
    std::vector<std::string> targets;
    const std::string folder = WithTrailingSlash(destination);
    for (int i = 0; i < count; ++i) {
        const std::string& name = package.Entry(i).name;
        try {
            targets.push_back(EntryTargetPath("", name));
        } catch (const EREFCError&) {
            throw EREFCError("Refused to install the package entry '" + name + "' of " + packagePath
                             + ": its name leads out of the installation folder " + folder);
        }
    }
    // Every entry is read and written beside its target before the first target is replaced: a
    // damaged package or a full disk leaves the installed program as it was.
    TDestinationFolder target(folder);
    for (int i = 0; i < count; ++i) {
        progress(static_cast<int>(std::lround(100.0 * i / count)));
        const std::string content = package.ReadEntry(package.Entry(i).name);
        const bool program = content.rfind("\x7f" "ELF", 0) == 0 || content.rfind("#!", 0) == 0;
        target.Stage(targets[static_cast<size_t>(i)], content, program ? TFileKind::Program : TFileKind::Data);
    }
    if (!target.Commit(retry))
        return false;
    progress(100);
    return true;
}

TInstallThread::TInstallThread(const TInstallPackage& package, std::string destination, bool upgrading,
                               uintptr_t window, TInstallObserver& observer, double pauseScale)
    : m_package(package), m_destination(WithTrailingSlash(std::move(destination))), m_upgrading(upgrading),
      m_window(window), m_observer(observer), m_pauseScale(pauseScale)
{
}

void TInstallThread::Status(const std::string& status)
{
    m_status = status;
    ImplicitSynchronize("", [this, status] { m_observer.SetStatus(status); }, this);
}

void TInstallThread::Progress(int percent)
{
    ImplicitSynchronize("", [this, percent] { m_observer.SetProgress(percent); }, this);
}

void TInstallThread::Pause(int milliseconds)
{
    TermSleep(static_cast<unsigned>(std::lround(milliseconds * m_pauseScale)));
}

void TInstallThread::ExecuteX()
{
    TCommandContext context;
    context.installerFolder = m_package.InstallerFolder();
    context.destination = m_destination;
    context.upgrading = m_upgrading;
    context.window = m_window;
    context.flag = m_package.Flag();
    context.progress = [this](int percent) { Progress(percent); };
    try {
        Status(kStatusBefore);
        // A link where the program or the shop's data is to go, or a folder of the package
        // manager, is refused before anything is run or written.
        CheckInstallPlaces(m_destination, InstallRecordFolder(), MachineWideInstall());
        Pause(500);
        if (!m_upgrading) {
            RunCommandList(m_package.BeforeCommands(), context);
            Pause(500);
        }
        Status(kStatusCopying);
        Pause(500);
        if (!CopyPackage(m_package.PackagePath(), m_destination, context.progress,
                         [this] { return !TermSleep(1000); }))
            return;
        Pause(500);
        Status(kStatusAfter);
        Pause(500);
        RunCommandList(m_package.AfterCommands(), context);
        Pause(500);
        Status(kStatusCompleted);
        Pause(1000);
    } catch (const std::exception& failure) {
        // A failed command, a damaged package or a file that cannot be written: the window shows
        // it and the installer ends with a failure.
        const std::string caption = m_status;
        const std::string message = InstallFailureText(failure);
        ImplicitSynchronize("", [this, caption, message] { m_observer.ShowFailure(caption, message); }, this);
        return;
    }
    ImplicitSynchronize("", [this] { m_observer.InstallFinished(); }, this);
}

} // namespace zentova
