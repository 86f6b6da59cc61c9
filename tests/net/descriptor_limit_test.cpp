// The network services under the descriptor limit that most systems start a program with.
#include "net/http_server.h"
#include "net/net_packet.h"
#include "net/net_set_client.h"
#include "net/net_set_server.h"
#include "store/file_channel.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentova {
namespace {

using TClock = std::chrono::steady_clock;

bool WaitAtMost(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = TClock::now() + timeout;
    while (!condition()) {
        if (TClock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Keeps the soft descriptor limit at `soft` for one scope.
class TSoftLimit {
public:
    explicit TSoftLimit(rlim_t soft)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_set = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~TSoftLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool Set() const { return m_set; }
    rlim_t Hard() const { return m_saved.rlim_max; }

private:
    rlimit m_saved{};
    bool m_set = false;
};

// A process of its own (so that its descriptors do not count against ours) that opens `perPort`
// connections to each port from 40 other addresses (127.0.1.1 onwards) without sending a byte, says so through a pipe and then waits to be
// killed. Only system calls between fork and the end, as a child of a threaded process must.
class TIdleClients {
public:
    static constexpr std::uint32_t kFirstStranger = 0x7F000101; // 127.0.1.1
    static constexpr int kStrangers = 40;

    TIdleClients(const std::vector<int>& ports, int perPort)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
            for (const int port : ports) {
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<std::uint16_t>(port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                for (int index = 0; index < perPort; ++index) {
                    sockaddr_in from{};
                    from.sin_family = AF_INET;
                    from.sin_addr.s_addr = htonl(kFirstStranger + static_cast<std::uint32_t>(index % kStrangers));
                    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                    if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0)
                        ::_exit(2);
                    ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                }
            }
            [[maybe_unused]] const ssize_t written = ::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        m_ready = m_pid > 0 && ::poll(&wait, 1, 30000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~TIdleClients()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

std::string AskForPage(int port)
{
    TSocketAddress address;
    SocketResolve("127.0.0.1:" + std::to_string(port), address);
    const TSocket socket = SocketOpen(0);
    if (!SocketConnect(socket, address)) {
        SocketClose(socket);
        return "<no connection>";
    }
    const std::string request = "GET /page HTTP/1.1\r\n\r\n";
    SocketWrite(socket, request.data(), static_cast<int>(request.size()));
    std::string answer;
    char buffer[4096];
    while (SocketWaitReadable(socket, 30000)) {
        const int count = SocketRead(socket, buffer, sizeof buffer);
        if (count < 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    SocketClose(socket);
    return answer;
}

TEST(DescriptorLimitTest, RaisingTheLimitTakesTheHardLimit)
{
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    if (before.rlim_max < 256)
        GTEST_SKIP() << "hard limit too low to lower the soft one";
    TSoftLimit lowered(128);
    ASSERT_TRUE(lowered.Set());
    const long raised = RaiseDescriptorLimit();
    rlimit after{};
    getrlimit(RLIMIT_NOFILE, &after);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    EXPECT_EQ(static_cast<rlim_t>(raised), after.rlim_cur);
}

// 1,000 idle connections to the web server and 1,000 to the terminal server from 40 strangers,
// under a soft limit of 1,024: the services hold only their share, a data file is still saved,
// and a real client of each is served at once (the oldest idle ones make room).
TEST(DescriptorLimitTest, IdleConnectionsByTheThousandLeaveRoomForSavingAFile)
{
    constexpr int kPerService = 1000;
    TSoftLimit limit(1024);
    if (limit.Hard() < 2 * kPerService + 128)
        GTEST_SKIP() << "the hard descriptor limit leaves no room for the idle clients";
    ASSERT_TRUE(limit.Set());
    const std::size_t share = ConnectionBudget(TNetSetServer::kMaxClients);
    EXPECT_LT(share, 1024u / 2);

    int webPort = 0;
    THTTPServer web(webPort, TProviderCall::OnConnectionThread, [](const std::string&, std::string& page) {
        page = "served";
        return true;
    });
    std::vector<std::string> errors;
    TNetSetServer terminal(0, "", [&errors](const std::string& text) { errors.push_back(text); });
    ASSERT_TRUE(terminal.Listening());

    TIdleClients idle({webPort, terminal.Port()}, kPerService);
    ASSERT_TRUE(idle.Ready());
    // The services take what they may meanwhile. None of the idle connections becomes a terminal
    // client: they never pass the version check.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(terminal.GetThreadSafeClientList().empty());
    EXPECT_LT(OpenDescriptors(), 1024u - 128u);

    // The program's own files (the activity log, a backup being copied, print jobs) hold
    // descriptors of their own while a data file is saved.
    QTemporaryDir folder;
    std::vector<int> held;
    for (int index = 0; index < 64; ++index) {
        const std::string other = folder.path().toStdString() + "/open-" + std::to_string(index);
        const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << index;
        if (fd >= 0)
            held.push_back(fd);
    }
    const std::string path = folder.path().toStdString() + "/DAT.dynamic";
    const std::string record = "a sale made while the idle connections are held";
    EXPECT_NO_THROW({
        TFileChannel channel;
        channel.OpenRewrite(path);
        channel.Write(record.data(), record.size());
        channel.Close();
    });
    EXPECT_EQ(std::filesystem::file_size(path), record.size());
    for (const int fd : held)
        ::close(fd);

    // Both services go on: the idle connections are dropped when their time is up and the
    // clients behind them in the listen queue are taken.
    const auto asked = TClock::now();
    auto page = std::async(std::launch::async, [webPort] { return AskForPage(webPort); });
    bool connected = false;
    TNetSetClient client(terminal.Port(), "127.0.0.1", &connected, nullptr, "", 1);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(client.PushPacket("still taking orders"));
    std::string body;
    TSocket sender = kInvalidSocket;
    EXPECT_TRUE(WaitAtMost([&] { return !(body = terminal.PopPacket(sender)).empty(); }, std::chrono::seconds(40)));
    EXPECT_EQ(body, "still taking orders");
    EXPECT_NE(page.get().find("\r\n\r\nserved"), std::string::npos);
    EXPECT_LT(TClock::now() - asked, std::chrono::seconds(3));
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace zentova
