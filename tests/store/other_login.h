// Runs a piece of a test as another login: a child process that has become an ordinary login
// (a user and group number of its own, no supplementary groups) runs it and ends. Only root can
// do this; elsewhere the child reports that it could not and the test skips.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentova::testing {

// A login number no one else uses during this test run.
inline uid_t ThrowawayLogin(int which)
{
    return static_cast<uid_t>(40000 + (::getpid() % 10000) * 4 + which);
}

enum class TLoginRun { Passed, Failed, NoLogin };

// Runs `body` in a child as `login` (in `group`, by default a group of the same number);
// Passed when it returned true.
inline TLoginRun RunAsLogin(uid_t login, const std::function<bool()>& body, gid_t group = static_cast<gid_t>(-1))
{
    if (group == static_cast<gid_t>(-1))
        group = static_cast<gid_t>(login);
    const pid_t child = ::fork();
    if (child < 0)
        return TLoginRun::Failed;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(login) != 0)
            ::_exit(2);
        bool passed = false;
        try {
            passed = body();
        } catch (...) {
        }
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return TLoginRun::Failed;
    return WEXITSTATUS(status) == 0 ? TLoginRun::Passed : WEXITSTATUS(status) == 2 ? TLoginRun::NoLogin
                                                                                  : TLoginRun::Failed;
}

} // namespace zentova::testing
