// Network and device connections to ESC/POS printers, with plain descriptors and poll, since
// the printing library sits below the network layer.
#include "printing/escpos_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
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

int Open(const TEscPosPrinter& printer, int deviceFlags, TClock::time_point deadline, const std::atomic<bool>* cancel)
{
    if (printer.connection == TEscPosConnection::Network)
        return ConnectNetwork(printer, deadline, cancel);
    if (printer.connection == TEscPosConnection::Device) {
        const int fd = ::open(printer.address.c_str(), deviceFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            Fail(printer, ErrnoText(errno));
        return fd;
    }
    Fail(printer, "a raw print queue is reached through the printing system");
}

void WriteAll(const TEscPosPrinter& printer, int fd, const std::string& bytes, TClock::time_point deadline,
              const std::atomic<bool>* cancel)
{
    std::size_t sent = 0;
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

} // namespace

void SendEscPosBytes(const TEscPosPrinter& printer, const std::string& bytes, const TEscPosTimeouts& timeouts)
{
    const auto start = TClock::now();
    TDescriptor fd(Open(printer, O_WRONLY, start + timeouts.connect, timeouts.cancel));
    WriteAll(printer, fd.Get(), bytes, TClock::now() + timeouts.send, timeouts.cancel);
    if (printer.connection == TEscPosConnection::Network) {
        // The printer closes its side once it has read everything: wait for that briefly, so
        // that the job counts as taken only when the printer has it, not the sending buffer.
        ::shutdown(fd.Get(), SHUT_WR);
        const auto deadline = TClock::now() + timeouts.reply;
        char scratch[256];
        // A printer that keeps the connection open past that has had every byte offered; a
        // reset means it dropped them.
        while (WaitFor(fd.Get(), POLLIN, deadline, timeouts.cancel)) {
            const ssize_t got = ::recv(fd.Get(), scratch, sizeof scratch, 0);
            if (got == 0)
                break;
            if (got < 0 && errno != EAGAIN && errno != EINTR)
                Fail(printer, ErrnoText(errno));
        }
    }
}

std::string QueryEscPos(const TEscPosPrinter& printer, const std::string& request, std::size_t replyBytes,
                        const TEscPosTimeouts& timeouts)
{
    std::string reply;
    try {
        TDescriptor fd(Open(printer, O_RDWR, TClock::now() + timeouts.connect, timeouts.cancel));
        const auto deadline = TClock::now() + timeouts.reply;
        WriteAll(printer, fd.Get(), request, deadline, timeouts.cancel);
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
