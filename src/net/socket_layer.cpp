// POSIX implementation of the socket layer: descriptors opened non-blocking and close-on-exec,
// errors kept per thread so that concurrent readers and accept loops do not mix them up.
#include "net/socket_layer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zentova {
namespace {

// Kept per thread, so an error read with SocketLastError is always the one from the calling
// thread's own last failing call.
thread_local TSocketError t_lastError = TSocketError::None;
thread_local int t_lastSystemError = 0;

// Always returns false, so callers can write return Fail(...) or end a condition chained with ||.
bool Fail(TSocketError error, int systemError = 0)
{
    t_lastError = error;
    t_lastSystemError = systemError;
    return false;
}

// Maps an operating-system error of a socket call onto the layer's codes.
bool FailFromErrno(int systemError)
{
    switch (systemError) {
    case EBADF:
    case ENOTSOCK:
        return Fail(TSocketError::InvalidSocket);
    case ECONNREFUSED:
        return Fail(TSocketError::ConnectionRefused);
    default:
        return Fail(TSocketError::SystemError, systemError);
    }
}

// For calls that return 0 on success and set errno otherwise.
bool Succeeded(int result)
{
    // Chaining with || returns true on success and otherwise records errno and returns false.
    return result == 0 || FailFromErrno(errno);
}

bool CheckSocket(TSocket socket)
{
    return socket >= 0 || Fail(TSocketError::InvalidSocket);
}

sockaddr_in ToSockaddr(const TSocketAddress& address)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    // TSocketAddress holds the address and port in host byte order; they are converted to network
    // order here.
    result.sin_addr.s_addr = htonl(address.ip);
    result.sin_port = htons(address.port);
    return result;
}

void SetNoDelay(TSocket socket)
{
    // Requests, responses and packets are written whole or line by line; waiting to merge them
    // with later writes only adds latency.
    int on = 1;
    // The result is ignored; a socket without the option still works, only with added latency.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool WaitFor(TSocket socket, short events, int timeoutMs)
{
    if (!CheckSocket(socket))
        return false;
    pollfd entry{socket, events, 0};
    // Each retry after EINTR waits the full timeout again, so the total wait can exceed timeoutMs.
    for (;;) {
        int ready = poll(&entry, 1, timeoutMs);
        if (ready > 0) {
            // POLLERR and POLLHUP still count as ready and return true; the caller's next read,
            // write or SO_ERROR check reports them.
            if (entry.revents & POLLNVAL)
                return Fail(TSocketError::InvalidSocket);
            return true;
        }
        // A time-out returns false without recording an error.
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return FailFromErrno(errno);
    }
}

// Binds the socket to the address; on failure closes it and returns kInvalidSocket.
TSocket BindOrClose(TSocket socket, const TSocketAddress& local)
{
    sockaddr_in address = ToSockaddr(local);
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return socket;
    // errno is saved first because close may overwrite it.
    int error = errno;
    ::close(socket);
    FailFromErrno(error);
    return kInvalidSocket;
}

} // namespace

TSocket SocketOpen(int port)
{
    if (port < 0 || port > 65535) {
        Fail(TSocketError::InvalidArgument);
        return kInvalidSocket;
    }
    // Every socket is non-blocking, so reads, writes, accepts and connects return at once instead
    // of waiting.
    TSocket socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        FailFromErrno(errno);
        return kInvalidSocket;
    }
    int on = 1;
    // SO_REUSEADDR lets a restarted server bind a port whose old connections are still in
    // TIME_WAIT; its result is ignored.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 leaves the socket unbound; a later listen or connect gives it a free port, which
    // SocketLocalPort then reports.
    if (port > 0)
        return BindOrClose(socket, TSocketAddress{INADDR_ANY, static_cast<std::uint16_t>(port), true});
    return socket;
}

TSocket SocketOpenFrom(const std::string& localAddress)
{
    in_addr local{};
    // Only a numeric dotted IPv4 address is accepted here; host names are not resolved.
    if (inet_pton(AF_INET, localAddress.c_str(), &local) != 1) {
        Fail(TSocketError::InvalidArgument);
        return kInvalidSocket;
    }
    TSocket socket = SocketOpen(0);
    if (socket == kInvalidSocket)
        return socket;
    return BindOrClose(socket, TSocketAddress{ntohl(local.s_addr), 0, true});
}

bool SocketListen(TSocket socket)
{
    return CheckSocket(socket) && Succeeded(listen(socket, SOMAXCONN));
}

TSocket SocketAccept(TSocket listening)
{
    if (!CheckSocket(listening))
        return kInvalidSocket;
    for (;;) {
        // Peer addresses are not collected here; SocketRemoteAddress and SocketRemoteIP fetch them
        // later.
        TSocket socket = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket >= 0) {
            SetNoDelay(socket);
            return socket;
        }
        // ECONNABORTED means a queued connection was reset before it was taken, so the loop tries
        // the next one.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            Fail(TSocketError::NoPendingConnection);
        else
            FailFromErrno(errno);
        return kInvalidSocket;
    }
}

bool SocketResolve(const std::string& hostAndPort, TSocketAddress& address)
{
    address = TSocketAddress{};
    std::string host = hostAndPort;
    long port = 0;
    // The last colon splits off the port. Example: "example.com:8080" gives host "example.com" and
    // port 8080, while "example.com" gives port 0.
    std::size_t colon = hostAndPort.rfind(':');
    if (colon != std::string::npos) {
        host = hostAndPort.substr(0, colon);
        std::string digits = hostAndPort.substr(colon + 1);
        // Limiting the port to five digits keeps std::stol from overflowing or throwing; "99999"
        // passes this check and is rejected just below.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return Fail(TSocketError::HostNotFound);
        port = std::stol(digits);
        if (port > 65535)
            return Fail(TSocketError::HostNotFound);
    }
    if (host.empty())
        return Fail(TSocketError::HostNotFound);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return Fail(TSocketError::HostNotFound);
    // The AF_INET hint ensures that the first result is a sockaddr_in; any further results are
    // ignored.
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    address.ip = ntohl(ipv4->sin_addr.s_addr);
    address.port = static_cast<std::uint16_t>(port);
    address.valid = true;
    freeaddrinfo(found);
    return true;
}

bool SocketConnect(TSocket socket, const TSocketAddress& address, int timeoutMs)
{
    if (!CheckSocket(socket))
        return false;
    if (!address.valid)
        return Fail(TSocketError::InvalidArgument);
    sockaddr_in target = ToSockaddr(address);
    if (connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        // EINPROGRESS (and EINTR, after which the kernel goes on connecting) leaves the connection
        // pending, so the result is read once the socket becomes writable.
        if (errno != EINPROGRESS && errno != EINTR)
            return FailFromErrno(errno);
        if (!WaitFor(socket, POLLOUT, timeoutMs)) {
            // WaitFor records nothing on a time-out, so an error still at None here becomes
            // ConnectionPending.
            if (t_lastError == TSocketError::None)
                return Fail(TSocketError::ConnectionPending);
            return false;
        }
        int error = 0;
        socklen_t size = sizeof error;
        // SO_ERROR holds the outcome of the pending connect, for example ECONNREFUSED, which maps
        // to ConnectionRefused.
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return FailFromErrno(errno);
        if (error != 0)
            return FailFromErrno(error);
    }
    SetNoDelay(socket);
    return true;
}

int SocketRead(TSocket socket, void* buffer, int count)
{
    if (!CheckSocket(socket))
        return -1;
    if (count < 0 || (buffer == nullptr && count > 0)) {
        Fail(TSocketError::InvalidArgument);
        return -1;
    }
    if (count == 0)
        return 0;
    for (;;) {
        ssize_t received = recv(socket, buffer, static_cast<std::size_t>(count), 0);
        // A return of 0 means only that no data is waiting right now; the peer's orderly close
        // becomes -1 with ConnectionClosed, so callers must not treat 0 as the end of the stream.
        if (received > 0)
            return static_cast<int>(received);
        if (received == 0) {
            Fail(TSocketError::ConnectionClosed);
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        FailFromErrno(errno);
        return -1;
    }
}

int SocketWrite(TSocket socket, const void* buffer, int count, TSendMode mode)
{
    if (!CheckSocket(socket))
        return -1;
    if (count < 0 || (buffer == nullptr && count > 0)) {
        Fail(TSocketError::InvalidArgument);
        return -1;
    }
    if (count == 0)
        return 0;
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE. MSG_MORE lets
        // the kernel hold the bytes back to merge them with the next write.
        int flags = MSG_NOSIGNAL | (mode == TSendMode::MoreFollows ? MSG_MORE : 0);
        ssize_t sent = send(socket, buffer, static_cast<std::size_t>(count), flags);
        // The write may be partial; the caller must send the rest. A return of 0 below means the
        // send buffer is full.
        if (sent >= 0)
            return static_cast<int>(sent);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno == EPIPE)
            Fail(TSocketError::ConnectionClosed);
        else
            FailFromErrno(errno);
        return -1;
    }
}

bool SocketWaitReadable(TSocket socket, int timeoutMs)
{
    return WaitFor(socket, POLLIN, timeoutMs);
}

bool SocketWaitWritable(TSocket socket, int timeoutMs)
{
    return WaitFor(socket, POLLOUT, timeoutMs);
}

bool SocketsWaitReadable(const std::vector<TSocket>& sockets, int timeoutMs)
{
    // An empty list returns false at once and records no error.
    if (sockets.empty())
        return false;
    std::vector<pollfd> entries;
    entries.reserve(sockets.size());
    for (TSocket socket : sockets)
        entries.push_back({socket, POLLIN, 0});
    for (;;) {
        const int ready = poll(entries.data(), entries.size(), timeoutMs);
        // Returns true if any socket is ready, including ready with an error or hang-up; which
        // socket is ready is not reported.
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return FailFromErrno(errno);
    }
}

TSocketWake::TSocketWake() : m_descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TSocketWake::~TSocketWake()
{
    if (m_descriptor != kInvalidSocket)
        ::close(m_descriptor);
}

// Adds one to the eventfd counter, which keeps the descriptor readable for any poll or group until
// Clear runs.
void TSocketWake::Wake()
{
    const std::uint64_t one = 1;
    // A write refused by a counter at its ceiling leaves the descriptor readable all the same.
    while (m_descriptor != kInvalidSocket && ::write(m_descriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// One read takes the whole counter back to zero; on a counter that is already zero the
// non-blocking read fails with EAGAIN and the loop ends.
void TSocketWake::Clear()
{
    std::uint64_t count = 0;
    // Nothing to take (not woken) is as good as taken.
    while (m_descriptor != kInvalidSocket && ::read(m_descriptor, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool SocketShutdownWrite(TSocket socket)
{
    // The peer then sees the end of the stream, while this side can still read what the peer
    // sends.
    return CheckSocket(socket) && Succeeded(shutdown(socket, SHUT_WR));
}

bool SocketClose(TSocket socket)
{
    // A close interrupted by a signal has still released the descriptor on Linux: never retry.
    if (!CheckSocket(socket))
        return false;
    return ::close(socket) == 0 || errno == EINTR || FailFromErrno(errno);
}

int SocketLocalPort(TSocket socket)
{
    if (!CheckSocket(socket))
        return -1;
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        FailFromErrno(errno);
        return -1;
    }
    // Returned in host byte order, for example the free port chosen for a server opened with port
    // 0.
    return ntohs(address.sin_port);
}

std::string SocketRemoteAddress(TSocket socket)
{
    if (!CheckSocket(socket))
        return {};
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        FailFromErrno(errno);
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

std::uint32_t SocketRemoteIP(TSocket socket)
{
    if (!CheckSocket(socket))
        return 0;
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        FailFromErrno(errno);
        // On failure 0 is returned and the error is recorded in the thread's last error.
        return 0;
    }
    return ntohl(address.sin_addr.s_addr);
}

TSocketError SocketLastError()
{
    return t_lastError;
}

int SocketLastSystemError()
{
    return t_lastSystemError;
}

std::string SocketErrorText(TSocketError error)
{
    switch (error) {
    case TSocketError::None:
        return "No error.";
    case TSocketError::InvalidArgument:
        return "Invalid argument.";
    case TSocketError::SystemError:
        return "A system error occurred, call nlGetSystemError.";
    case TSocketError::InvalidSocket:
        return "Socket is not valid.";
    case TSocketError::HostNotFound:
        return "Host name or address could not be resolved.";
    case TSocketError::NoPendingConnection:
        return "No connection is waiting to be accepted.";
    case TSocketError::ConnectionRefused:
        return "Connection refused.";
    case TSocketError::ConnectionClosed:
        return "Connection was closed by the remote end.";
    case TSocketError::ConnectionPending:
        return "A non-blocking connection is still pending.";
    }
    // Reached only for a value outside the listed enumerators.
    return "Unknown error.";
}

std::string SocketSystemErrorText(int systemError)
{
    // The GNU form returns either its own static text or the buffer; both outlive this call.
    char buffer[256] = {};
    // The returned char pointer is copied into the std::string before the buffer goes out of
    // scope.
    return strerror_r(systemError, buffer, sizeof buffer);
}

std::string SocketLastErrorText()
{
    std::string text = SocketErrorText(t_lastError);
    // A system error gets the operating system's text appended after "->".
    if (t_lastError == TSocketError::SystemError)
        text += "->" + SocketSystemErrorText(t_lastSystemError);
    return text;
}

void SocketClearError()
{
    // Fail's false result is discarded; only the reset of both thread-local values matters here.
    Fail(TSocketError::None);
}

bool SocketFailWithSystemError(int systemError)
{
    return FailFromErrno(systemError);
}

long RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    // Raises the soft limit to the hard limit; if setrlimit fails, the old soft limit is kept and
    // returned.
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // An unlimited soft limit is reported as the largest long, and a failing getrlimit gives -1.
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<long>::max() : static_cast<long>(limit.rlim_cur);
}

std::size_t ConnectionBudget(std::size_t ceiling)
{
    constexpr std::size_t kFloor = 16;
    constexpr std::size_t kMinimumReserve = 256;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::max(kFloor, std::min<std::size_t>(ceiling, 1024 / 4));
    // An unlimited soft limit is halved from the largest size_t so that soft / 4 and the
    // subtraction below stay in range.
    const std::size_t soft = limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<std::size_t>::max() / 2
                                                             : static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t reserve = std::max(kMinimumReserve, soft / 4);
    const std::size_t share = soft > reserve ? (soft - reserve) / 2 : 0;
    // Worked numbers: soft 1024 gives reserve 256 and share (1024 - 256) / 2 = 384; soft 4096
    // gives reserve 1024 and share 1536; soft 256 gives share 0, which the floor of 16 then
    // raises.
    return std::max(kFloor, std::min(ceiling, share));
}

} // namespace zentova
