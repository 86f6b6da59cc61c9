// Starting and waiting for programs through posix_spawn.
#include "common/run_program.h"

#include "common/exception.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace zentova {

int RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, const std::vector<std::string>& extraEnvironment)
{
    // The child's environment lists every extra entry first, then each inherited entry whose name
    // no extra entry sets. The pointers borrow from `extraEnvironment` and `environ`, so those
    // must stay unchanged until posix_spawn has returned.
    std::vector<char*> environment;
    for (const std::string& entry : extraEnvironment)
        environment.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(extraEnvironment.begin(), extraEnvironment.end(), [&](const std::string& extra) {
            // An extra entry replaces an inherited one only on an exact name followed by '='. For
            // the name "PATH", "PATH=/bin" replaces it, but "PATHS=x" and a bare "PATH" do not.
            return extra.size() > name.size() && extra.compare(0, name.size(), name) == 0 && extra[name.size()] == '=';
        });
        if (!replaced)
            environment.push_back(*entry);
    }
    // posix_spawn reads both arrays up to a null pointer.
    environment.push_back(nullptr);

    std::vector<char*> argv;
    // The program path doubles as argv[0].
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes to `workingFolder` before the program is loaded, leaving this process's
    // own folder as it was.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t child = 0;
    // posix_spawn returns the error number itself instead of setting errno, which is why strerror
    // is given `error`.
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw EInOutError("Cannot start " + program + ": " + std::strerror(error));
    int status = 0;
    // A wait cut short by a signal delivered to this process is simply retried.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Any end other than a normal exit (a signal, for one) is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace zentova
