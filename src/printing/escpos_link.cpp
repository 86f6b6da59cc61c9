// Network and device connections to ESC/POS printers, with plain descriptors and poll, since
// the printing library sits below the network layer.
#include "printing/escpos_link.h"

#include "printing/escpos_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace {

using TClock = std::chrono::steady_clock;

class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : m_fd(fd) {}
    ~TDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

int MillisecondsLeft(TClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the event until the deadline; false when the time ran out or the wait was
// cancelled.
bool WaitFor(int fd, short event, TClock::time_point deadline, const std::atomic<bool>* cancel)
{
    constexpr int kSliceMs = 100;
    for (;;) {
        if (cancel && cancel->load())
            return false;
        const int left = MillisecondsLeft(deadline);
        pollfd entry{fd, event, 0};
        const int ready = ::poll(&entry, 1, std::min(left, kSliceMs));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && left <= kSliceMs)
            return false;
    }
}

[[noreturn]] void Fail(const TEscPosPrinter& printer, const std::string& what)
{
    throw DocumentException("The printer " + printer.name + " at " + printer.address + ": " + what);
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

int ConnectNetwork(const TEscPosPrinter& printer, TClock::time_point deadline, const std::atomic<bool>* cancel)
{
    const auto address = ParseNetworkAddress(printer.address);
    if (!address)
        Fail(printer, "not a network address");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address->port);
    if (const int error = ::getaddrinfo(address->host.c_str(), port.c_str(), &hints, &found); error != 0)
        Fail(printer, ::gai_strerror(error));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
    std::string failure = "no address";
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        TDescriptor socket(::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (socket.Get() < 0) {
            failure = ErrnoText(errno);
            continue;
        }
        if (::connect(socket.Get(), entry->ai_addr, entry->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                failure = ErrnoText(errno);
                continue;
            }
            if (!WaitFor(socket.Get(), POLLOUT, deadline, cancel)) {
                failure = "no answer";
                continue;
            }
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                failure = ErrnoText(error);
                continue;
            }
        }
        return socket.Release();
    }
    Fail(printer, failure);
}

// A device must be one a printer sits behind: an ordinary file (a typing slip that names a data
// file) would be written over in place. Checked on the opened descriptor, so that the answer is
// about what is written to and not about a path that could change meanwhile.
void RequirePrinterDevice(const TEscPosPrinter& printer, int fd)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        Fail(printer, ErrnoText(errno));
    if (!S_ISCHR(opened.st_mode) && !S_ISFIFO(opened.st_mode))
        Fail(printer, "not a printer device (only a character device or a named pipe is written to)");
}

int Open(const TEscPosPrinter& printer, int deviceFlags, TClock::time_point deadline, const std::atomic<bool>* cancel)
{
    if (printer.connection == TEscPosConnection::Network)
        return ConnectNetwork(printer, deadline, cancel);
    if (printer.connection == TEscPosConnection::Device) {
        TDescriptor fd(::open(printer.address.c_str(), deviceFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.Get() < 0)
            Fail(printer, errno == ENXIO ? std::string("nothing reads the named pipe") : ErrnoText(errno));
        RequirePrinterDevice(printer, fd.Get());
        return fd.Release();
    }
    Fail(printer, "a raw print queue is reached through the printing system");
}

// Writes all the bytes; returns how many were handed over when it raises.
void WriteAll(const TEscPosPrinter& printer, int fd, const std::string& bytes, TClock::time_point deadline,
              const std::atomic<bool>* cancel, std::size_t& sent)
{
    sent = 0;
    while (sent < bytes.size()) {
        if (!WaitFor(fd, POLLOUT, deadline, cancel))
            Fail(printer, "took " + std::to_string(sent) + " of " + std::to_string(bytes.size()) + " bytes in time");
        const ssize_t written = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == ENOTSOCK) {
            const ssize_t plain = ::write(fd, bytes.data() + sent, bytes.size() - sent);
            if (plain < 0 && errno != EAGAIN && errno != EINTR)
                Fail(printer, ErrnoText(errno));
            sent += plain > 0 ? static_cast<std::size_t>(plain) : 0;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            Fail(printer, ErrnoText(errno));
        sent += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
}

// Bytes handed over that have not reached the printer yet: a connection's unacknowledged bytes,
// a serial line's output buffer, a named pipe's content. Nothing is known of other devices.
std::size_t QueuedBytes(int fd)
{
    struct stat opened {};
    int queued = 0;
    if (::fstat(fd, &opened) == 0 && S_ISFIFO(opened.st_mode)) {
        if (::ioctl(fd, FIONREAD, &queued) != 0)
            return 0;
    } else if (::ioctl(fd, TIOCOUTQ, &queued) != 0) {
        return 0;
    }
    return queued > 0 ? static_cast<std::size_t>(queued) : 0;
}

// A connection the printer reset: its queue is emptied with nothing delivered.
bool ConnectionLost(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false; // not a connection
    return info.tcpi_state != TCP_ESTABLISHED && info.tcpi_state != TCP_CLOSE_WAIT;
}

// Reads what the printer sent unasked (status it volunteers) and drops it; false once the
// printer has reset the connection.
bool DropUnasked(int fd)
{
    char scratch[256];
    for (;;) {
        const ssize_t got = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (got > 0)
            continue;
        return got == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ENOTSOCK;
    }
}

// Waits until every byte handed over has reached the printer.
void WaitTaken(const TEscPosPrinter& printer, int fd, std::size_t total, TClock::time_point deadline,
               const std::atomic<bool>* cancel)
{
    // Short looks first: a printer that reads at once has its job in a millisecond or two.
    int sliceMs = 1;
    for (;;) {
        const std::size_t queued = QueuedBytes(fd);
        if (ConnectionLost(fd) || !DropUnasked(fd))
            Fail(printer, "the printer dropped the connection");
        if (queued == 0)
            return;
        if ((cancel && cancel->load()) || MillisecondsLeft(deadline) == 0)
            Fail(printer, "took " + std::to_string(total - std::min(total, queued)) + " of " + std::to_string(total) +
                              " bytes in time");
        // A plain pause: the queue gives no event when it empties, and a printer that closed its
        // side would wake a wait for input at once.
        ::poll(nullptr, 0, std::min(sliceMs, MillisecondsLeft(deadline)));
        sliceMs = std::min(sliceMs * 2, 20);
    }
}

// Sends the bytes and waits for them to be taken; a failure after bytes were handed over is
// raised as cut short.
void SendAndWaitTaken(const TEscPosPrinter& printer, int fd, const std::string& bytes, TClock::time_point deadline,
                      const std::atomic<bool>* cancel)
{
    std::size_t sent = 0;
    try {
        WriteAll(printer, fd, bytes, deadline, cancel, sent);
        WaitTaken(printer, fd, bytes.size(), deadline, cancel);
    } catch (const DocumentException& error) {
        if (sent > 0)
            throw EscPosCutShortException(error.what());
        throw;
    }
}

// Closes a connection whose bytes the printer has: what it sent is read first, since closing
// with unread bytes resets the connection, and a printer may drop what a reset connection
// brought.
void CloseTaken(TDescriptor& fd)
{
    DropUnasked(fd.Get());
    ::shutdown(fd.Get(), SHUT_WR);
}

// Sends the request and reads one status byte by the deadline; nothing when none came.
std::optional<char> AskStatus(const TEscPosPrinter& printer, int fd, const std::string& request,
                              TClock::time_point deadline, const std::atomic<bool>* cancel)
{
    std::size_t sent = 0;
    WriteAll(printer, fd, request, deadline, cancel, sent);
    while (WaitFor(fd, POLLIN, deadline, cancel)) {
        char byte = 0;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        if (got == 1)
            return byte;
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            Fail(printer, got == 0 ? "the printer closed the connection" : ErrnoText(errno));
    }
    return std::nullopt;
}

} // namespace

void SendEscPosBytes(const TEscPosPrinter& printer, const std::string& bytes, const TEscPosTimeouts& timeouts)
{
    const auto start = TClock::now();
    TDescriptor fd(Open(printer, O_WRONLY, start + timeouts.connect, timeouts.cancel));
    SendAndWaitTaken(printer, fd.Get(), bytes, TClock::now() + timeouts.send, timeouts.cancel);
    if (printer.connection == TEscPosConnection::Network)
        CloseTaken(fd);
}

void SendEscPosPulse(const TEscPosPrinter& printer, const std::string& pulse, const TEscPosTimeouts& timeouts,
                     TClock::time_point deadline)
{
    const auto now = TClock::now();
    TDescriptor fd(Open(printer, O_WRONLY, std::min(deadline, now + timeouts.connect), timeouts.cancel));
    if (printer.connection != TEscPosConnection::Network) {
        SendAndWaitTaken(printer, fd.Get(), pulse, std::min(deadline, TClock::now() + timeouts.send), timeouts.cancel);
        return;
    }
    const std::string request = EscPosPrinterStatusRequest();
    const auto before = AskStatus(printer, fd.Get(), request, std::min(deadline, TClock::now() + timeouts.reply),
                                  timeouts.cancel);
    if (!before)
        Fail(printer, "no answer to the status request");
    if (!EscPosOnline(*before))
        Fail(printer, "the printer is offline");
    try {
        if (!AskStatus(printer, fd.Get(), pulse + request, deadline, timeouts.cancel))
            Fail(printer, "no answer after the pulse");
    } catch (const DocumentException& error) {
        throw EscPosCutShortException(error.what());
    }
    CloseTaken(fd);
}

std::string QueryEscPos(const TEscPosPrinter& printer, const std::string& request, std::size_t replyBytes,
                        const TEscPosTimeouts& timeouts)
{
    std::string reply;
    try {
        TDescriptor fd(Open(printer, O_RDWR, TClock::now() + timeouts.connect, timeouts.cancel));
        const auto deadline = TClock::now() + timeouts.reply;
        std::size_t sent = 0;
        WriteAll(printer, fd.Get(), request, deadline, timeouts.cancel, sent);
        while (reply.size() < replyBytes && WaitFor(fd.Get(), POLLIN, deadline, timeouts.cancel)) {
            char buffer[16];
            const ssize_t got = ::read(fd.Get(), buffer, std::min(sizeof buffer, replyBytes - reply.size()));
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                break;
            if (got > 0)
                reply.append(buffer, static_cast<std::size_t>(got));
        }
    } catch (const DocumentException&) {
    }
    return reply;
}

} // namespace zentova
