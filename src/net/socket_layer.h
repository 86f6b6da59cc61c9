// The program's one socket layer: TCP over IPv4 with non-blocking sockets, used by the
// terminal transport and the web server. It keeps a per-thread last error with fixed texts; it
// knows nothing of packets or requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

// A socket is the operating system's descriptor; kInvalidSocket marks none.
using TSocket = int;
inline constexpr TSocket kInvalidSocket = -1;

// Error codes of the layer. SystemError carries the operating system's own error as well,
// which SocketLastErrorText appends after "->".
enum class TSocketError : int {
    None = 0,
    InvalidArgument = 0x101,
    SystemError = 0x106,
    InvalidSocket = 0x107,
    HostNotFound = 0x108,
    NoPendingConnection = 0x109,
    ConnectionRefused = 0x10A,
    ConnectionClosed = 0x10B,
    ConnectionPending = 0x114,
};

// A resolved IPv4 address with its port, in host byte order.
struct TSocketAddress {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    bool valid = false;
};

// Opens a non-blocking TCP socket. A port above 0 binds it to that port on every interface
// (address reuse allowed, so a restarted server can take its port back at once); port 0 leaves
// the choice to the first Listen or Connect. Returns kInvalidSocket on failure.
TSocket SocketOpen(int port);
// Opens a socket for connecting from one of this computer's own addresses (dotted, e.g.
// "127.0.0.2"), so that its peer sees that address; kInvalidSocket when it cannot be bound.
TSocket SocketOpenFrom(const std::string& localAddress);

// Makes an opened socket listen; when it was opened with port 0 a free port is picked here.
bool SocketListen(TSocket socket);

// Takes one waiting connection without blocking. Returns kInvalidSocket with the error
// NoPendingConnection when none waits. The new socket is non-blocking, without send delay.
TSocket SocketAccept(TSocket listening);

// Resolves "host:port" (or a bare host, port 0) to an IPv4 address. On failure the address
// stays invalid, the error is HostNotFound and false is returned.
bool SocketResolve(const std::string& hostAndPort, TSocketAddress& address);

// Connects and waits at most timeoutMs for the connection to be made. A refused connection
// fails with ConnectionRefused, one still unanswered after the time-out with ConnectionPending.
bool SocketConnect(TSocket socket, const TSocketAddress& address, int timeoutMs = 5000);

// Reads at most count bytes without blocking: the number read, 0 when nothing is waiting, -1 on
// an error (ConnectionClosed once the peer has closed and everything it sent has been read).
int SocketRead(TSocket socket, void* buffer, int count);

// Whether a write is the last of a message. Bytes written with MoreFollows may be held back
// (a few hundred milliseconds at most) to travel with the next write, so that a message
// written in pieces leaves in as few segments as possible.
enum class TSendMode { Now, MoreFollows };

// Writes at most count bytes without blocking: the number written (0 when the send buffer is
// full), -1 on an error. Never raises a signal for a connection closed by the peer.
int SocketWrite(TSocket socket, const void* buffer, int count, TSendMode mode = TSendMode::Now);

// Waits at most timeoutMs for the socket to have input (or an error or end) / room for output.
// A negative time-out waits without limit. False on time-out or an invalid socket.
bool SocketWaitReadable(TSocket socket, int timeoutMs);
bool SocketWaitWritable(TSocket socket, int timeoutMs);
// The same for input on any of several sockets: true as soon as one has input (or an error or
// end, or is no longer open); false on time-out, and at once when none is given.
bool SocketsWaitReadable(const std::vector<TSocket>& sockets, int timeoutMs);

// A descriptor that any thread can make readable, so that a SocketsWaitReadable listing it
// ends at once. It stays readable until Clear; wakes in between count as one.
class TSocketWake {
public:
    TSocketWake();
    ~TSocketWake();
    TSocketWake(const TSocketWake&) = delete;
    TSocketWake& operator=(const TSocketWake&) = delete;

    void Wake();
    void Clear();
    // kInvalidSocket when the system gave none; a wait then only ends by its other sockets.
    TSocket Descriptor() const { return m_descriptor; }

private:
    TSocket m_descriptor;
};

// Ends this side's sending (the peer reads the end of the stream); reading goes on.
bool SocketShutdownWrite(TSocket socket);

bool SocketClose(TSocket socket);

// The port that a socket is bound to (a listening socket's port), -1 on failure.
int SocketLocalPort(TSocket socket);

// The dotted address and port of the connected peer, empty on failure.
std::string SocketRemoteAddress(TSocket socket);
// The connected peer's IPv4 address in host byte order, 0 on failure (limits per address).
std::uint32_t SocketRemoteIP(TSocket socket);

// Last error of the calling thread, the operating-system error number kept with SystemError,
// their fixed texts, and the combined text: the layer's text, and for SystemError "->" and the
// operating system's text.
TSocketError SocketLastError();
int SocketLastSystemError();
std::string SocketErrorText(TSocketError error);
std::string SocketSystemErrorText(int systemError);
std::string SocketLastErrorText();
void SocketClearError();

// Raises the process's soft limit of open descriptors to its hard limit (the default soft limit
// of 1,024 is far below what the network services and the data files may need together).
// Returns the soft limit in force afterwards.
long RaiseDescriptorLimit();

// How many connections one listening service (the terminal server, the web server) may hold
// open at once: a share of the soft descriptor limit of the moment that leaves a quarter of it
// (at least 256) free for data files, backups, printing and the program's own needs, split
// between the two services; never less than 16 nor more than `ceiling`.
std::size_t ConnectionBudget(std::size_t ceiling);

// Records an operating-system error number as the calling thread's last error, mapped onto the
// layer's codes as every call here does; returns false. For the layer's own helpers.
bool SocketFailWithSystemError(int systemError);

} // namespace zentova
