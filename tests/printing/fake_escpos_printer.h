// A thermal printer for the tests: a TCP server on a loopback port that keeps the bytes of every
// connection, answers real-time status requests with the status bytes it is given, and can
// refuse connections for a while. With it a decoder of what such a printer understands: the
// raster bands back into a picture, feeds, cuts and drawer pulses.
#pragma once

#include <QImage>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
        std::string bytes;
        std::chrono::steady_clock::time_point received;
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
    static int BoundSocket(int port)
    {
        const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(bound, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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

    void Run()
    {
        while (!m_stop) {
            int listener = -1;
            {
                std::lock_guard lock(m_guard);
                listener = m_refusing ? -1 : m_listener;
            }
            if (listener < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd entry{listener, POLLIN, 0};
            if (::poll(&entry, 1, 5) <= 0)
                continue;
            std::unique_lock lock(m_guard);
            if (m_refusing)
                continue;
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            lock.unlock();
            if (connection >= 0)
                Serve(connection);
        }
    }

    // Reads until the sender closes (or is silent for a while), answering status requests.
    void Serve(int connection)
    {
        std::string bytes;
        std::size_t answered = 0;
        for (;;) {
            pollfd entry{connection, POLLIN, 0};
            if (::poll(&entry, 1, 3000) <= 0)
                break;
            char buffer[65536];
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
            // A status request is a connection of DLE EOT n triples alone.
            while (bytes.size() >= answered * 3 + 3 && bytes[answered * 3] == 0x10 && bytes[answered * 3 + 1] == 0x04) {
                const int which = bytes[answered * 3 + 2];
                std::string status;
                {
                    std::lock_guard lock(m_guard);
                    status = m_status;
                }
                const char reply = status[which == 1 ? 0 : which == 2 ? 1 : 2];
                ::write(connection, &reply, 1);
                ++answered;
            }
        }
        ::close(connection);
        if (answered * 3 == bytes.size())
            return;
        {
            std::lock_guard lock(m_guard);
            m_jobs.push_back({bytes, std::chrono::steady_clock::now()});
        }
        m_arrived.notify_all();
    }

    mutable std::mutex m_guard;
    mutable std::condition_variable m_arrived;
    int m_listener = -1;
    bool m_refusing = false;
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
