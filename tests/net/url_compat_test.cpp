/*
 * Checks URLCompat and DownloadUrlToFile against a URLDownload shell script and a loopback web
 * server. UrlCompatTest gives each test its own data store under the temp directory and makes it
 * current. InstallEchoHelper puts a script in the store's subroutines folder that copies its first
 * argument into its second and logs one line per run. TTestWebServer accepts on its own thread,
 * answers one request per connection from a fixed set of paths, and counts requests per path under
 * a mutex.
 */
#include "net/socket_layer.h"
#include "net/url_compat.h"
#include "net/url_download.h"
#include "store/data_store.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace zentova {
namespace {
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so HelperRuns reads zero runs before the
// script has ever written its runs file.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A small web server on a free loopback port that answers a few fixed paths.
class TTestWebServer {
public:
    // Url needs m_port, so the port is read from the listening socket before the serving thread
    // starts.
    TTestWebServer()
    {
        m_listening = SocketOpen(0);
        SocketListen(m_listening);
        m_port = SocketLocalPort(m_listening);
        m_thread = std::thread([this] { Serve(); });
    }
    // Serve rechecks m_stop after each short wait on the listening socket, so the join returns
    // promptly. The socket is closed only after the thread accepting on it has ended.
    ~TTestWebServer()
    {
        m_stop = true;
        m_thread.join();
        SocketClose(m_listening);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // Serve writes the map from its own thread, hence the lock. A path never requested reads as 0,
    // because operator[] inserts a zero count.
    int Hits(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        return m_hits[path];
    }

private:
    void Serve()
    {
        while (!m_stop) {
            if (!SocketWaitReadable(m_listening, 20))
                continue;
            const TSocket client = SocketAccept(m_listening);
            if (client == kInvalidSocket)
                continue;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos && SocketWaitReadable(client, 2000)) {
                const int count = SocketRead(client, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(count));
            }
            // The path is the text between the first two spaces: "GET /notice HTTP/1.0" gives
            // start 4, and the next space at 11 leaves "/notice".
            const std::size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            {
                std::lock_guard lock(m_mutex);
                ++m_hits[path];
            }
            // Every unlisted path gets a 404. /short promises 100 bytes but sends only the 9 of
            // "only this", so a client that checks the length sees a body cut short.
            std::string answer = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            if (path == "/notice")
                answer = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";
            else if (path == "/moved")
                answer = "HTTP/1.0 302 Found\r\nLocation: /notice\r\n\r\n";
            else if (path == "/short")
                answer = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly this";
            std::size_t sent = 0;
            while (sent < answer.size()) {
                const int count = SocketWrite(client, answer.data() + sent, static_cast<int>(answer.size() - sent));
                if (count < 0)
                    break;
                sent += static_cast<std::size_t>(count);
            }
            SocketClose(client);
        }
    }

    TSocket m_listening = kInvalidSocket;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
    std::thread m_thread;
};

class UrlCompatTest : public testing::Test {
protected:
    // The root holds the process id and test name, so separate processes and tests never share a
    // folder; anything an earlier run left there is removed first.
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("zentova-url-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "program" / "subroutines");
        m_store = std::make_unique<TDataStore>((m_root / "program").string() + "/", (m_root / "tmp").string());
        TDataStore::SetCurrent(m_store.get());
    }
    void TearDown() override
    {
        m_store.reset();
        fs::remove_all(m_root);
    }
    // A stand-in helper that writes its first argument into its second and counts its runs.
    void InstallEchoHelper(bool writes = true)
    {
        // printf '%s' writes the URL with no trailing newline, so the target equals the URL byte
        // for byte. Each run appends one line to the runs file. With writes false the script exits
        // 1 without writing. owner_all makes it executable.
        const fs::path helper = m_root / "program" / "subroutines" / "URLDownload";
        std::ofstream(helper) << "#!/bin/sh\necho run >> '" << (m_root / "runs").string() << "'\n"
                              << (writes ? "printf '%s' \"$1\" > \"$2\"\n" : "exit 1\n");
        fs::permissions(helper, fs::perms::owner_all);
    }
    int HelperRuns() const
    {
        const std::string runs = ReadFile(m_root / "runs");
        return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
    }

    fs::path m_root;
    std::unique_ptr<TDataStore> m_store;
};

// The URL ends in the process id, so no earlier run has it cached. The second MayUse call must
// return a fresh file without running the helper; Refetch must run it again.
TEST_F(UrlCompatTest, RunsTheHelperAndRemembersFirstDownloads)
{
    InstallEchoHelper();
    const std::string url = "http://updates.example/cgi-bin/pos_update?version=1-0;random=" +
                            std::to_string(::getpid());
    const std::string first = URLCompat(url, TUrlCache::MayUse);
    EXPECT_EQ(ReadFile(first), url);
    // Only the URL's letters and digits are kept, so "version=1-0;random=" becomes
    // "version10random".
    EXPECT_EQ(fs::path(first).filename(), "httpupdatesexamplecgibinposupdateversion10random" + std::to_string(::getpid()));
    EXPECT_EQ(first.rfind(m_store->TempFolder(), 0), 0u) << first;
    EXPECT_EQ(HelperRuns(), 1);

    const std::string cached = URLCompat(url, TUrlCache::MayUse);
    EXPECT_NE(cached, first);
    EXPECT_EQ(ReadFile(cached), url);
    EXPECT_EQ(HelperRuns(), 1);

    const std::string fetched = URLCompat(url, TUrlCache::Refetch);
    EXPECT_NE(fetched, first);
    EXPECT_EQ(ReadFile(fetched), url);
    EXPECT_EQ(HelperRuns(), 2);
}

// The helper runs once but writes nothing, and URLCompat then hands back the URL it was given.
TEST_F(UrlCompatTest, NothingFetchedGivesTheUrlBack)
{
    InstallEchoHelper(false);
    const std::string url = "http://updates.example/nothing";
    EXPECT_EQ(URLCompat(url, TUrlCache::MayUse), url);
    EXPECT_EQ(HelperRuns(), 1);
}

TEST_F(UrlCompatTest, WithoutTheHelperDownloadsInProcess)
{
    TTestWebServer web;
    const std::string path = URLCompat(web.Url("/notice"), TUrlCache::Refetch);
    EXPECT_EQ(ReadFile(path), "hello");
    EXPECT_EQ(web.Hits("/notice"), 1);
    EXPECT_EQ(URLCompat(web.Url("/missing"), TUrlCache::Refetch), web.Url("/missing"));
}

// Only a whole 200 answer, reached directly or through the redirect from /moved, returns true and
// leaves the target. Every other case returns false with no file.
TEST_F(UrlCompatTest, DownloadsOnlyWholeSuccessfulAnswers)
{
    TTestWebServer web;
    struct Case {
        std::string url;
        bool fetched;
    };
    const Case cases[] = {
        {web.Url("/notice"), true},
        {web.Url("/moved"), true},
        {web.Url("/missing"), false},
        {web.Url("/short"), false},
        {web.Url("/with space"), false},
        {"https://127.0.0.1/notice", false},
        {"http://no-such-host.invalid/notice", false},
    };
    for (const auto& c : cases) {
        const fs::path target = m_root / "target";
        EXPECT_EQ(DownloadUrlToFile(c.url, target.string(), 3000), c.fetched) << c.url;
        EXPECT_EQ(fs::exists(target), c.fetched) << c.url;
        if (c.fetched) {
            EXPECT_EQ(ReadFile(target), "hello") << c.url;
        }
        fs::remove(target);
    }
    // No hit on "/with" shows the URL with a space never went out cut at the space.
    EXPECT_EQ(web.Hits("/with"), 0);
}

TEST_F(UrlCompatTest, HelperProgramFetchesIntoItsSecondArgument)
{
    const fs::path program = fs::path(ZENTOVA_DIST_DIR) / "subroutines" / "URLDownload";
    if (!fs::exists(program))
        GTEST_SKIP() << "URLDownload is not part of this build";
    TTestWebServer web;
    auto run = [&](const std::string& url, const fs::path& target) {
        // Single quotes keep each argument whole for the shell. std::system returns a wait status,
        // read here as the exit code, or -1 when the program did not exit normally.
        const std::string command = "'" + program.string() + "' '" + url + "' '" + target.string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(web.Url("/notice"), m_root / "fetched"), 0);
    EXPECT_EQ(ReadFile(m_root / "fetched"), "hello");
    EXPECT_EQ(run(web.Url("/missing"), m_root / "missing"), 1);
    EXPECT_FALSE(fs::exists(m_root / "missing"));
}

} // namespace
} // namespace zentova
