// Local-socket endpoints of running instances.
#include "shell/message_endpoint.h"

#include "common/exception.h"
#include "common/user_temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>

#include <sstream>

#include <unistd.h>

namespace zentova {

namespace {

// Each of the three waits in PostWindowMessage (connect, write, disconnect) gives up after two
// seconds, so a stuck receiver holds a sender for at most about six seconds.
constexpr int kSendTimeoutMs = 2000;

} // namespace

std::string RuntimeFolder()
{
    // Another account could have made the folder in the shared temporary folder first, or put a
    // link there; its sockets and lock files would then be that account's to replace.
    QStringList candidates;
    // XDG_RUNTIME_DIR is a candidate only when it is set and names an existing folder; otherwise
    // only the two fallbacks are tried.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        candidates << runtime;
    candidates << QDir::tempPath() + "/zentova-runtime-" + QString::number(getuid())
               << QDir::homePath() + "/.cache/zentova-runtime";
    for (const QString& candidate : candidates) {
        // cleanPath drops a trailing or doubled slash, so the "/" appended below leaves exactly
        // one; encodeName turns the path into the local file-name encoding.
        const std::string folder = QFile::encodeName(QDir::cleanPath(candidate)).toStdString();
        // The first candidate MakePrivateFolder accepts is used; each rejected one is warned about
        // and the next is tried.
        if (MakePrivateFolder(folder))
            return folder + "/";
        qWarning("zentova: %s is not a private folder of this user; not used", folder.c_str());
    }
    throw EInOutError("No private runtime folder: " + candidates.join(", ").toStdString());
}

std::string FormatWindowMessage(const TWindowMessage& message)
{
    // Example: {"1026", 0, "0"} becomes "1026 0 0\n". The final newline lets the reader's
    // canReadLine see a whole message. Message must be one word and LParam must be non-empty
    // without line breaks, or ParseWindowMessage rejects or splits the line.
    return message.Message + " " + std::to_string(message.WParam) + " " + message.LParam + "\n";
}

TWindowMessage ParseWindowMessage(const std::string& line)
{
    std::istringstream stream(line);
    TWindowMessage message;
    // Message is read as one whitespace-free word and WParam as a 64-bit number; failing either
    // gives the empty message that callers test for.
    if (!(stream >> message.Message >> message.WParam))
        return {};
    stream >> std::ws;
    message.LParam.clear();
    // LParam is the rest of the line, spaces included, so an endpoint path holding spaces
    // survives.
    std::getline(stream, message.LParam);
    // Strips a carriage return left by a sender that ends its lines with CR LF.
    while (!message.LParam.empty() && (message.LParam.back() == '\n' || message.LParam.back() == '\r'))
        message.LParam.pop_back();
    if (message.LParam.empty())
        return {};
    return message;
}

TMessageEndpoint::TMessageEndpoint(QObject* parent) : QObject(parent), m_server(std::make_unique<QLocalServer>())
{
    // UserAccessOption limits who may connect to the socket to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // RuntimeFolder's EInOutError is not caught, so the constructor fails with it.
    const std::string folder = RuntimeFolder();
    // A pid can come back after a crash left its socket behind, so a random part follows it.
    for (;;) {
        const QString name = QString::fromStdString(folder) + "zentova-" + QString::number(getpid()) + "-"
            + QString::number(QRandomGenerator::global()->generate(), 16);
        if (QFile::exists(name))
            continue;
        if (m_server->listen(name)) {
            m_handle = name.toStdString();
            break;
        }
        qWarning("zentova: cannot listen on %s: %s", qPrintable(name), qPrintable(m_server->errorString()));
        break;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &TMessageEndpoint::AcceptConnections);
}

TMessageEndpoint::~TMessageEndpoint() { Close(); }

void TMessageEndpoint::Close()
{
    if (m_server->isListening())
        m_server->close();
}

void TMessageEndpoint::AcceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Each socket is freed once its sender disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto readLines = [this, socket] {
            // Only whole lines are taken; a partial line stays buffered until a later readyRead
            // completes it. Lines that do not parse are dropped without a signal.
            while (socket->canReadLine()) {
                const TWindowMessage message = ParseWindowMessage(socket->readLine().toStdString());
                if (!message.Message.empty())
                    emit MessageReceived(message);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readLines);
        // A short sender may have written and left before we got here.
        readLines();
    }
}

bool PostWindowMessage(const std::string& handle, const TWindowMessage& message)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(handle));
    if (!socket.waitForConnected(kSendTimeoutMs))
        return false;
    socket.write(QByteArray::fromStdString(FormatWindowMessage(message)));
    // Counts as written when the write is confirmed within the time-out, or when nothing is left
    // in the buffer because it has already gone out.
    const bool written = socket.waitForBytesWritten(kSendTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    // Waiting for the disconnect lets the buffered line leave before the socket on the stack is
    // destroyed. The result says only that the line was written, not that the receiver acted on
    // it.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kSendTimeoutMs);
    return written;
}

} // namespace zentova
