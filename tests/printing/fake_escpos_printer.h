// A thermal printer for the tests: a TCP server on a loopback port with a small receive buffer,
// as real printers have, that keeps the bytes of every connection, answers real-time status
// requests with the status bytes it is given, and can refuse connections for a while. It can
// also behave as failing printers do: take connections and never read them (paper out or cover
// open), read a byte a second, reset a connection part way (a power cycle), or keep each
// connection open after the job. With it a decoder of what such a printer understands: the
// raster bands back into a picture, feeds, cuts and drawer pulses.
#pragma once

#include <QImage>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zentova::testing {

class TFakeEscPosPrinter {
public:
    struct TJob {
        // What the printer read, without the status requests it answered.
        std::string bytes;
        std::chrono::steady_clock::time_point received;
    };
    enum class TBehaviour {
        // Reads at once and closes when the sender does.
        Prints,
        // Takes connections and never reads from them.
        NeverReads,
        // Reads one byte a second.
        ReadsAByteASecond,
        // Reads as Prints and keeps each connection open after the sender has closed its side.
        KeepsOpen,
    };

    TFakeEscPosPrinter()
    {
        Listen(0);
        m_thread = std::thread([this] { Run(); });
    }
    ~TFakeEscPosPrinter()
    {
        m_stop = true;
        m_thread.join();
        std::lock_guard lock(m_guard);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    TFakeEscPosPrinter(const TFakeEscPosPrinter&) = delete;
    TFakeEscPosPrinter& operator=(const TFakeEscPosPrinter&) = delete;

    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Stops listening: connections are refused until Accept. The socket keeps its port meanwhile
    // (a shut-down listener stays bound), so that no other socket takes it: a connection retried
    // to a free loopback port in the ephemeral range can be given that very port and connect to
    // itself.
    void Refuse()
    {
        std::lock_guard lock(m_guard);
        m_refusing = true;
        ::shutdown(m_listener, SHUT_RDWR);
    }
    void Accept()
    {
        std::lock_guard lock(m_guard);
        if (::listen(m_listener, 16) != 0)
            throw std::runtime_error("the fake printer cannot listen again");
        m_refusing = false;
    }
    // How the connections accepted from now on are served.
    void SetBehaviour(TBehaviour behaviour)
    {
        std::lock_guard lock(m_guard);
        m_behaviour = behaviour;
    }
    // The next connection that brings `bytes` bytes is reset once it has brought them, as a
    // printer switched off and on again does; what it read is kept as a job.
    void ResetAfter(std::size_t bytes)
    {
        std::lock_guard lock(m_guard);
        m_resetAfter = bytes;
    }
    // The three bytes that answer DLE EOT 1, 2 and 4.
    void SetStatus(std::string bytes)
    {
        std::lock_guard lock(m_guard);
        m_status = std::move(bytes);
    }

    // The connections that brought print data, in the order they ended.
    std::vector<TJob> Jobs() const
    {
        std::lock_guard lock(m_guard);
        return m_jobs;
    }
    bool WaitForJobs(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_guard);
        return m_arrived.wait_for(lock, limit, [&] { return m_jobs.size() >= count; });
    }

private:
    using TClock = std::chrono::steady_clock;

    struct TConnection {
        int fd = -1;
        TBehaviour behaviour = TBehaviour::Prints;
        // Read but not yet understood as a whole command.
        std::string pending;
        std::string job;
        std::size_t read = 0;
        TClock::time_point nextRead;
        // The sender closed its side: a kept-open connection is only held.
        bool ended = false;
    };

    static int BoundSocket(int port)
    {
        const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(bound, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // A printer's buffer holds a few kilobytes; accepted connections inherit it.
        const int buffer = 4096;
        ::setsockopt(bound, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("the fake printer cannot bind");
        return bound;
    }
    // Binds the listener to a port named in the bind itself, which the kernel then keeps for it
    // across Refuse; a port the kernel picked would be given up there.
    void Listen(int port)
    {
        const int probe = BoundSocket(port);
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_listener = BoundSocket(m_port);
        ::close(probe);
        if (::listen(m_listener, 16) != 0)
            throw std::runtime_error("the fake printer cannot listen");
    }

    // The length of the whole command at the start of `bytes`, 0 while it is incomplete. A byte
    // no command explains counts alone.
    static std::size_t CommandLength(const std::string& bytes)
    {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
        const auto need = [&](std::size_t length) { return bytes.size() >= length ? length : 0; };
        if (bytes.size() < 2)
            return 0;
        if (bytes[0] == 0x1b)
            return bytes[1] == '@' ? 2 : bytes[1] == 'd' ? need(3) : bytes[1] == 'p' ? need(5) : 1;
        if (bytes[0] == 0x10)
            return bytes[1] == 0x04 ? need(3) : 1;
        if (bytes[0] == 0x1d && bytes[1] == 'V')
            return need(4);
        if (bytes[0] == 0x1d && bytes[1] == 'v') {
            if (bytes.size() < 8)
                return 0;
            return need(8 + static_cast<std::size_t>(byte(4) | byte(5) << 8) * static_cast<std::size_t>(byte(6) | byte(7) << 8));
        }
        return 1;
    }

    // Takes the whole commands read so far: status requests are answered, the rest printed.
    void Understand(TConnection& connection)
    {
        for (std::size_t length; (length = CommandLength(connection.pending)) > 0;) {
            if (length == 3 && connection.pending[0] == 0x10 && connection.pending[1] == 0x04) {
                const int which = connection.pending[2];
                std::string status;
                {
                    std::lock_guard lock(m_guard);
                    status = m_status;
                }
                const char reply = status[which == 1 ? 0 : which == 2 ? 1 : 2];
                ::send(connection.fd, &reply, 1, MSG_NOSIGNAL);
            } else {
                connection.job.append(connection.pending, 0, length);
            }
            connection.pending.erase(0, length);
        }
    }

    void Record(TConnection& connection)
    {
        connection.job += connection.pending;
        connection.pending.clear();
        if (connection.job.empty())
            return;
        {
            std::lock_guard lock(m_guard);
            m_jobs.push_back({std::move(connection.job), TClock::now()});
        }
        connection.job.clear();
        m_arrived.notify_all();
    }

    // Reads what the connection's behaviour allows; false once it is over.
    bool Serve(TConnection& connection)
    {
        const auto now = TClock::now();
        if (connection.ended || connection.behaviour == TBehaviour::NeverReads || now < connection.nextRead)
            return true;
        std::size_t want = 65536;
        if (connection.behaviour == TBehaviour::ReadsAByteASecond)
            want = 1;
        std::size_t resetAfter = 0;
        {
            std::lock_guard lock(m_guard);
            resetAfter = m_resetAfter;
        }
        if (resetAfter > 0)
            want = std::min(want, resetAfter - std::min(resetAfter, connection.read));
        char buffer[65536];
        const ssize_t got = ::recv(connection.fd, buffer, want, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        if (got > 0) {
            connection.pending.append(buffer, static_cast<std::size_t>(got));
            connection.read += static_cast<std::size_t>(got);
            if (connection.behaviour == TBehaviour::ReadsAByteASecond)
                connection.nextRead = now + std::chrono::seconds(1);
            Understand(connection);
            if (resetAfter > 0 && connection.read >= resetAfter) {
                {
                    std::lock_guard lock(m_guard);
                    m_resetAfter = 0;
                }
                const linger reset{1, 0};
                ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                Record(connection);
                return false;
            }
            return true;
        }
        Record(connection);
        if (got == 0 && connection.behaviour == TBehaviour::KeepsOpen) {
            connection.ended = true;
            return true;
        }
        return false;
    }

    void Run()
    {
        std::vector<TConnection> connections;
        while (!m_stop) {
            int listener = -1;
            TBehaviour behaviour = TBehaviour::Prints;
            {
                std::lock_guard lock(m_guard);
                listener = m_refusing ? -1 : m_listener;
                behaviour = m_behaviour;
            }
            std::vector<pollfd> entries;
            if (listener >= 0)
                entries.push_back({listener, POLLIN, 0});
            for (const auto& connection : connections)
                if (!connection.ended && connection.behaviour != TBehaviour::NeverReads)
                    entries.push_back({connection.fd, POLLIN, 0});
            ::poll(entries.data(), entries.size(), 5);
            if (listener >= 0 && (entries.front().revents & POLLIN)) {
                std::unique_lock lock(m_guard);
                const int accepted = m_refusing ? -1 : ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                lock.unlock();
                if (accepted >= 0)
                    connections.push_back({accepted, behaviour, {}, {}, 0, TClock::now(), false});
            }
            for (auto connection = connections.begin(); connection != connections.end();) {
                if (Serve(*connection)) {
                    ++connection;
                    continue;
                }
                ::close(connection->fd);
                connection = connections.erase(connection);
            }
        }
        for (auto& connection : connections)
            ::close(connection.fd);
    }

    mutable std::mutex m_guard;
    mutable std::condition_variable m_arrived;
    int m_listener = -1;
    bool m_refusing = false;
    TBehaviour m_behaviour = TBehaviour::Prints;
    std::size_t m_resetAfter = 0;
    int m_port = 0;
    std::string m_status{"\x16\x12\x12", 3};
    std::vector<TJob> m_jobs;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// What a printer made of a stream of bytes.
struct TEscPosPrintout {
    // Black dots black, white paper white; null without raster.
    QImage picture;
    int initialisations = 0;
    int cuts = 0;
    int feeds = 0;
    int drawerPulses = 0;
    // The first byte no command explains; empty when all were understood.
    std::string error;
};

inline TEscPosPrintout DecodeEscPos(const std::string& stream)
{
    TEscPosPrintout out;
    std::vector<std::vector<bool>> rows;
    int width = 0;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(stream.at(at)); };
    std::size_t at = 0;
    while (at < stream.size() && out.error.empty()) {
        const std::string rest = stream.substr(at, 3);
        if (rest.rfind("\x1b@", 0) == 0) {
            ++out.initialisations;
            at += 2;
        } else if (rest == "\x1dv0" && at + 8 <= stream.size()) {
            const int rowBytes = byte(at + 4) | byte(at + 5) << 8;
            const int height = byte(at + 6) | byte(at + 7) << 8;
            if (width != 0 && width != rowBytes * 8) {
                out.error = "bands of different widths";
                break;
            }
            width = rowBytes * 8;
            at += 8;
            if (at + static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height) > stream.size()) {
                out.error = "a band cut off";
                break;
            }
            for (int y = 0; y < height; ++y) {
                std::vector<bool> row(static_cast<std::size_t>(width));
                for (int x = 0; x < width; ++x)
                    row[static_cast<std::size_t>(x)] = byte(at + static_cast<std::size_t>(x / 8)) & (0x80 >> (x % 8));
                rows.push_back(std::move(row));
                at += static_cast<std::size_t>(rowBytes);
            }
        } else if (rest.rfind("\x1d" "VB", 0) == 0) {
            ++out.cuts;
            at += 4;
        } else if (rest.rfind("\x1b" "d", 0) == 0) {
            ++out.feeds;
            at += 3;
        } else if (rest.rfind("\x1bp", 0) == 0) {
            ++out.drawerPulses;
            at += 5;
        } else {
            out.error = "byte " + std::to_string(byte(at)) + " at " + std::to_string(at);
        }
    }
    if (!rows.empty()) {
        out.picture = QImage(width, static_cast<int>(rows.size()), QImage::Format_RGB32);
        for (int y = 0; y < out.picture.height(); ++y)
            for (int x = 0; x < width; ++x)
                out.picture.setPixel(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] ? 0xFF000000 : 0xFFFFFFFF);
    }
    return out;
}

} // namespace zentova::testing
