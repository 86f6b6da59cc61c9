// Messages between running instances and the programs that start them. Every instance listens
// on a local socket of its own (its "window handle" is the socket's path); a message is one
// line "<message> <wParam> <lParam>". The message is a number (1025, 1026, 1027) or the name of
// a registered message (the guard's activate and stop messages); wParam is a number; lParam is
// a number or, where a window handle travels, an endpoint path (the rest of the line).
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QLocalServer;

namespace zentova {

// The verification run's report to its caller: wParam 1 success, 0 failure.
inline constexpr int kVerifyReportMessage = 1025;
// To the main window: a ping; to the frame window: bring to front and answer with 1027.
inline constexpr int kPingMessage = 1026;
// To the main window: end the program at once.
inline constexpr int kEndProgramMessage = 1027;

struct TWindowMessage {
    std::string Message;
    std::int64_t WParam = 0;
    std::string LParam = "0";
};

// The per-user folder of the instances' sockets and guard files: $XDG_RUNTIME_DIR, else
// "zentova-runtime-<uid>" under the system's temporary folder, else "~/.cache/zentova-runtime";
// the first that is a real folder (not a link) of this user that others cannot write in (one of
// this user's that they could is closed to them first). Ends with "/". EInOutError when none is.
std::string RuntimeFolder();

// One instance's listening socket.
class TMessageEndpoint : public QObject {
    Q_OBJECT
public:
    // Listens on a new socket named after this process in the runtime folder.
    explicit TMessageEndpoint(QObject* parent = nullptr);
    ~TMessageEndpoint() override;

    // The path others use to reach this endpoint.
    std::string Handle() const { return m_handle; }
    // Stops listening: nobody reaches this instance any more.
    void Close();

signals:
    void MessageReceived(const zentova::TWindowMessage& message);

private:
    void AcceptConnections();

    std::unique_ptr<QLocalServer> m_server;
    std::string m_handle;
};

// Sends one message to the endpoint `handle`; false when nobody listens there.
bool PostWindowMessage(const std::string& handle, const TWindowMessage& message);

// The message line and its reading; a line that does not parse gives an empty message.
std::string FormatWindowMessage(const TWindowMessage& message);
TWindowMessage ParseWindowMessage(const std::string& line);

} // namespace zentova
