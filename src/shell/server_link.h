// A client terminal's link to its server terminal: connecting before the first screen, the
// network reader, and dropping the link at the orderly exit. The terminal network provides it;
// the main window only drives it.
#pragma once

#include <string>

namespace zentova {

class TServerLink {
public:
    virtual ~TServerLink() = default;

    // Connects to `host` on the terminal port; false when the server cannot be reached.
    virtual bool Connect(const std::string& host) = 0;
    virtual bool Connected() const = 0;
    // Starts the network reader and asks the server for its time and all shared data.
    virtual void Start() = 0;
    // Stops the network reader and drops the connection.
    virtual void Stop() = 0;
};

// The question of a client that cannot reach its server, followed by the host; Retry restarts
// the program, Cancel ends it.
inline constexpr const char* kFailedToConnect = "Failed to connect to server: ";

} // namespace zentova
