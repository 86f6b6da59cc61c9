// The update check's worker: asks the update server whether a newer version exists and shows
// the download link on the main menu.
#include "shell/ui/main_window.h"

#include "common/thread_x.h"
#include "net/socket_layer.h"
#include "shell/update_check.h"
#include "shell/version_info.h"
#include "shell/ui/main_menu.h"
#include "store/data_store.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QPointer>

#include <unistd.h>

namespace zentova {

namespace {

// Each wait in HttpGet (the connect, every write and every read) gets its own 10-second limit, so
// one whole exchange can take longer than 10 seconds in total.
constexpr int kTimeoutMs = 10000;

// The body of the server's answer to an HTTP GET; empty on any failure.
std::string HttpGet(const std::string& host, std::uint16_t port, const std::string& path)
{
    TSocketAddress address;
    if (!SocketResolve(host + ":" + std::to_string(port), address))
        return {};
    const TSocket socket = SocketOpen(0);
    if (socket == kInvalidSocket)
        return {};
    std::string reply;
    if (SocketConnect(socket, address, kTimeoutMs)) {
        // HTTP/1.0 with "Connection: close" has the server end the connection after its answer, so
        // the read loop finishes when SocketRead returns 0 and no length header has to be read.
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        std::size_t sent = 0;
        while (sent < request.size() && SocketWaitWritable(socket, kTimeoutMs)) {
            const int n = SocketWrite(socket, request.data() + sent, static_cast<int>(request.size() - sent));
            if (n < 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        char buffer[4096];
        // Reading starts only once the whole request went out, and it stops when 64 KiB have
        // arrived; the last read can add up to one 4096-byte buffer more.
        while (sent == request.size() && reply.size() < 65536 && SocketWaitReadable(socket, kTimeoutMs)) {
            const int n = SocketRead(socket, buffer, sizeof buffer);
            if (n <= 0)
                break;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    SocketClose(socket);
    const auto body = reply.find("\r\n\r\n");
    // The status line must begin with "HTTP/" and hold " 200 " before its first CRLF, so "HTTP/1.0
    // 404 Not Found\r\n..." gives an empty body; a reply with no blank line before a body gives
    // one too.
    if (reply.compare(0, 5, "HTTP/") != 0 || reply.find(" 200 ") > reply.find("\r\n") || body == std::string::npos)
        return {};
    return reply.substr(body + 4);
}

class TUpdateCheckThread : public TThreadX {
public:
    TUpdateCheckThread(TUpdateSettings settings, std::string version, QPointer<TMainMenuPanel> menu,
                       std::function<void(const std::string&)> remember)
        : m_settings(std::move(settings)), m_version(std::move(version)), m_menu(menu), m_remember(std::move(remember))
    {
        SetFreeOnTerminate(true);
    }

protected:
    void ExecuteX() override
    {
        const std::string hostName = QHostInfo::localHostName().toStdString();
        const std::string path = UpdateRequestPath(m_version, UpdateRandomCharacter(), IsTestMachine(m_settings, hostName));
        // An empty body from a failed request holds no three lines, so NewerUpdate gives none and
        // nothing is shown.
        const auto offer = NewerUpdate(m_version, HttpGet(m_settings.Host, m_settings.Port, path));
        if (!offer || !IsOpenableDownloadAddress(offer->DownloadAddress))
            return;
        // The link is the main thread's: the worker only hands the offer over.
        const QString text = QString::fromStdString(UpdateLinkText(*offer));
        // The queued call with m_menu as context runs the lambda on the panel's thread; the
        // captured QPointer reads null if the panel was destroyed before then, which the check
        // below catches.
        QMetaObject::invokeMethod(
            m_menu, [menu = m_menu, text, remember = m_remember, address = offer->DownloadAddress] {
                if (!menu)
                    return;
                // Because this runs on the panel's thread and not on the worker, the main window's
                // stored address is written from that thread only.
                remember(address);
                menu->ShowUpdateLink(text);
            },
            Qt::QueuedConnection);
    }

private:
    TUpdateSettings m_settings;
    std::string m_version;
    QPointer<TMainMenuPanel> m_menu;
    std::function<void(const std::string&)> m_remember;
};

} // namespace

void Tmfrm::StartUpdateCheck()
{
    TUpdateSettings settings = LoadUpdateSettings(DynCompat("update.cfg"));
    if (settings.Host.empty())
        return;
    // The lambda captures this, and it is only called from the queued call above, after the worker
    // has finished its network work.
    StartThread<TUpdateCheckThread>(std::move(settings), ProgramVersionInfo().FileVersion, QPointer(m_mainMenu),
                                    [this](const std::string& address) { m_updateAddress = address; });
}

} // namespace zentova
