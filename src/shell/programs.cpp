// Starting programs and ending this one.
#include "shell/programs.h"

#include "store/data_store.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <fstream>
#include <csignal>
#include <mutex>

#include <sys/types.h>
#include <unistd.h>

namespace zentova {

namespace {

// Process-wide state set at start-up and read from any thread. The setters and Get hold Lock while
// they touch it.
struct TProcessState {
    std::mutex Lock;
    std::string ProgramFile;
    std::vector<std::string> Arguments;
    std::function<void()> GuardRelease;
    std::function<void()> Cleanup;
    std::function<void(const std::string&)> Message;
};

TProcessState& ProcessState()
{
    // A function-local static is built on first use with thread-safe initialisation, so it exists
    // before any setter runs.
    static TProcessState state;
    return state;
}

// Returns a copy taken under the lock. Callers then run the copied hook with the lock released, so
// a hook that itself calls a setter does not deadlock on the non-recursive mutex.
template <typename T>
T Get(T TProcessState::*member)
{
    std::lock_guard lock(ProcessState().Lock);
    return ProcessState().*member;
}

} // namespace

std::string CreateParamString(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty())
            text += ' ';
        // Example: {"a b", ""} gives "\"a b\" \"NULL\"".
        text += '"' + (argument.empty() ? std::string("NULL") : argument) + '"';
    }
    return text;
}

static std::optional<TProcessHandle> StartProgram(const std::string& file, QStringList arguments,
                                                  const std::string& folder, TStartErrors errors)
{
    const QFileInfo info(QString::fromStdString(file));
    // An empty folder means the program's own folder.
    const QString workingFolder = folder.empty() ? info.absolutePath() : QString::fromStdString(folder);
    QString program = info.absoluteFilePath();
    // A file that does not exist stays as the program path, so startDetached fails and none is
    // returned.
    if (info.exists() && !info.isExecutable()) {
        // Not a program: the desktop opens it with its application.
        arguments.prepend(program);
        // If xdg-open is not found, program is empty and the start counts as failed.
        program = QStandardPaths::findExecutable("xdg-open");
    }
    qint64 pid = 0;
    // startDetached does not wait for the program; pid receives the new process's id.
    if (!program.isEmpty() && QProcess::startDetached(program, arguments, workingFolder, &pid))
        return pid;
    if (errors == TStartErrors::Reported) {
        // The user is told only when a message hook has been registered.
        if (const auto message = Get(&TProcessState::Message))
            message("Cannot start " + file + ".");
    }
    return std::nullopt;
}

std::optional<TProcessHandle> RunProgram(const std::string& file, const std::string& parameters,
                                         const std::string& folder, TStartErrors errors, TShowMode /*show*/)
{
    // The parameter text is split by the same double-quote rules that CreateParamString writes, so
    // each quoted argument comes back as one; the show mode is ignored.
    return StartProgram(file, QProcess::splitCommand(QString::fromStdString(parameters)), folder, errors);
}

std::optional<TProcessHandle> OpenWithDesktop(const std::string& target)
{
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    qint64 pid = 0;
    if (!opener.isEmpty() && QProcess::startDetached(opener, {QString::fromStdString(target)}, QString(), &pid))
        return pid;
    // Unlike RunProgram, a failure here is always reported through the hook, when one is set.
    if (const auto message = Get(&TProcessState::Message))
        message("Cannot open " + target + ".");
    return std::nullopt;
}

bool ProcessRunning(TProcessHandle process)
{
    // Ids of 0 and below are rejected first, because kill treats them as process groups. Signal 0
    // only probes: success, or EPERM (the process exists but belongs to another user), goes on to
    // the zombie check.
    if (process <= 0 || (::kill(static_cast<pid_t>(process), 0) != 0 && errno != EPERM))
        return false;
    // A program that has ended but was not yet collected by its parent is not running.
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    // The /proc stat line is read; when it cannot be read, the process is taken as running.
    if (!std::getline(stat, line))
        return true;
    const auto nameEnd = line.rfind(')');
    // The state letter follows the last ")" and one space, since the name itself may hold ")". For
    // "4242 (sh) Z 1 ..." the letter is Z, so the result is false.
    return nameEnd == std::string::npos || nameEnd + 2 >= line.size() || line[nameEnd + 2] != 'Z';
}

void SetProgramInvocation(std::string programFile, std::vector<std::string> arguments)
{
    std::lock_guard lock(ProcessState().Lock);
    ProcessState().ProgramFile = std::move(programFile);
    ProcessState().Arguments = std::move(arguments);
}

const std::string& ProgramFile() { return ProcessState().ProgramFile; }
const std::vector<std::string>& ProgramArguments() { return ProcessState().Arguments; }

void SetGuardRelease(std::function<void()> release)
{
    std::lock_guard lock(ProcessState().Lock);
    ProcessState().GuardRelease = std::move(release);
}

void ReleaseGuard()
{
    if (const auto release = Get(&TProcessState::GuardRelease))
        release();
}

void SetEndProgramCleanup(std::function<void()> cleanup)
{
    std::lock_guard lock(ProcessState().Lock);
    ProcessState().Cleanup = std::move(cleanup);
}

void SetProgramMessageHook(std::function<void(const std::string& text)> hook)
{
    std::lock_guard lock(ProcessState().Lock);
    ProcessState().Message = std::move(hook);
}

void MySendMessage(const std::string& window, int message, std::int64_t wParam, const std::string& lParam)
{
    // The helper is started quietly and not waited for, so a failed send goes unnoticed here. An
    // empty lParam travels as "NULL".
    RunProgram(SubRoutineDir() + "wmsend",
               CreateParamString({window, std::to_string(message), std::to_string(wParam), lParam}), {},
               TStartErrors::Quiet, TShowMode::Hidden);
}

// _exit skips atexit handlers, static destructors and the flushing of stdio buffers.
void FullTerminate(int exitCode)
{
    ::_exit(exitCode);
}

void endprogram(int exitCode)
{
    // The cleanup is copied under the lock and run without it, before the process exits.
    if (const auto cleanup = Get(&TProcessState::Cleanup))
        cleanup();
    FullTerminate(exitCode);
}

void RestartApp()
{
    // The arguments go over as a list, so that quotes or spaces inside one survive the restart.
    const std::string file = Get(&TProcessState::ProgramFile);
    QStringList arguments;
    for (const std::string& argument : Get(&TProcessState::Arguments))
        arguments << QString::fromLocal8Bit(argument.c_str());
    // The guard is released before the start, so the new instance is not refused as a second one.
    ReleaseGuard();
    StartProgram(file, arguments, QFileInfo(QString::fromStdString(file)).absolutePath().toStdString(),
                 TStartErrors::Quiet);
    // This process ends whether or not the new one started.
    FullTerminate();
}

void RunProgramQT(const std::string& file, const std::string& parameters, const std::string& folder)
{
    // The guard is released first for the same reason as in RestartApp. RunProgram's defaults keep
    // a failed start quiet, and this process ends regardless.
    ReleaseGuard();
    RunProgram(file, parameters, folder);
    FullTerminate();
}

} // namespace zentova
