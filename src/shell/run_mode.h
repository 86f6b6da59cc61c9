// The run mode of the terminal program, decided once from its command line. Nothing here looks
// at the module profile: whether a terminal is the network server is a module, not a mode.
#pragma once

#include <string>
#include <vector>

namespace zentova {

struct TRunMode {
    // First argument "client" (any case): connects to a server, never guarded, restarts itself
    // on an unhandled error.
    bool IsClient = false;
    // Second argument "html" (any case, punctuation ignored): the invisible browser-ordering
    // instance that serves one handheld.
    bool IsHTML = false;
    // First argument "verify": start up, report to the caller's endpoint and end.
    bool IsVerify = false;
    // The caller's endpoint of a verification run (the second argument).
    std::string VerifyEndpoint;

    // Neither a client terminal nor a verification run: the server or a standalone terminal.
    bool IsServerOrStandalone() const { return !IsClient && !IsVerify; }
};

// The mode for the arguments after the program name.
TRunMode ParseRunMode(const std::vector<std::string>& arguments);

// True when `text` reads "html" once every character other than a letter, a digit or a space is
// dropped, the spaces around it are trimmed and the case is ignored.
bool IsHTMLArgument(const std::string& text);

} // namespace zentova
