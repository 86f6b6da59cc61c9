// Message client: connection attempts, the version packet, and packet exchange.
#include "net/net_set_client.h"

#include "net/net_packet.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace zentova {
namespace {

constexpr int kFirstAttempt = 1001;

bool IsLocalHost(const std::string& host)
{
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Only these two names, in any letter case, count as local. "LocalHost" gets 128 attempts,
    // while "::1" gets 32.
    return lower == "localhost" || lower == "127.0.0.1";
}

void SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

TNetSetClient::TNetSetClient(int port, const std::string& host, bool* connected, TNetErrorHandler errorHandler,
                             const std::string& keyText, int attempts, int retryDelayMs)
    : TNetSetPushPop(std::move(errorHandler))
{
    // -1 selects the default. Any other value outside 1 to 128 is refused before a socket is
    // opened.
    if (attempts != kDefaultAttempts && (attempts < 1 || attempts > kLocalAttempts))
        throw ENetError("MaxPortsToTry must be between 1 and " + std::to_string(kLocalAttempts) + ".");
    if (attempts == kDefaultAttempts)
        attempts = IsLocalHost(host) ? kLocalAttempts : kRemoteAttempts;
    if (connected)
        *connected = false;
    // The counter starts at 1001, so after attempt n it reads 1000 + n. With 3 attempts the tries
    // are 1001, 1002 and 1003, and the loop gives up at 1003.
    for (m_attemptCounter = kFirstAttempt;; ++m_attemptCounter) {
        if (Attempt(port, host, keyText)) {
            if (connected)
                *connected = true;
            // The writer starts only after the version packet has gone out directly. From here on
            // PushPacket sees a joinable thread and queues instead of sending.
            m_writer = std::thread([this] { WriteQueued(); });
            return;
        }
        // Each failed attempt closes its socket and drops the key; Attempt sets the key again on
        // the next try.
        CloseSocket();
        FreeKey();
        if (m_attemptCounter >= 1000 + attempts) {
            // With a `connected` pointer, failure is reported by leaving it false instead of
            // throwing.
            if (!connected)
                throw ENetError("Failed to connect.");
            return;
        }
        // A negative delay other than -1 is treated as 0; -1 skips the sleep entirely.
        if (retryDelayMs != kNoRetryDelay)
            SleepMs(std::max(retryDelayMs, 0));
    }
}

TNetSetClient::~TNetSetClient()
{
    // The writer is stopped before the socket closes, so its thread never writes to a closed
    // socket.
    StopWriter();
    CloseSocket();
}

void TNetSetClient::StopWriter()
{
    if (!m_writer.joinable())
        return;
    {
        // What is queued (a last release or goodbye) still goes out if the server takes it within
        // a moment; a server that does not is not waited for.
        std::unique_lock lock(m_sendLock);
        // Waits up to 1000 ms for an empty queue with no packet in hand, or for a failed write.
        // m_writing keeps the wait going while the last packet is still being written after it has
        // left the queue.
        m_sendChanged.wait_for(lock, std::chrono::milliseconds(kFlushOnCloseMs),
                               [this] { return (m_sendQueue.empty() && !m_writing) || m_sendFailed; });
        // Set under the lock, so the writer waiting on the condition cannot miss it. WriteBytes
        // also sees it through its stop pointer and gives up within about 100 ms.
        m_stopWriter = true;
    }
    m_sendChanged.notify_all();
    m_writer.join();
}

void TNetSetClient::CloseSocket()
{
    if (m_socket != kInvalidSocket)
        SocketClose(m_socket);
    m_socket = kInvalidSocket;
    // A partly received packet is dropped, because its rest cannot arrive on another connection.
    m_pending = TPendingPacket{};
}

bool TNetSetClient::Attempt(int port, const std::string& host, const std::string& keyText)
{
    m_socket = SocketOpen(0);
    if (m_socket == kInvalidSocket) {
        m_lastAttemptError = nlLastError();
        return false;
    }
    const std::string hostAndPort = host + ":" + std::to_string(port);
    TSocketAddress address;
    if (!SocketResolve(hostAndPort, address)) {
        m_lastAttemptError = "Failed to resolve hostname \"" + hostAndPort + "\".";
        return false;
    }
    SleepMs(kAttemptPauseMs);
    if (!SocketConnect(m_socket, address)) {
        m_lastAttemptError = nlLastError();
        return false;
    }
    // The key is set before the version packet, so that packet travels scrambled with it.
    SetKeyStr(keyText);
    SleepMs(kAttemptPauseMs);
    // The version packet goes out with errors ignored; the caller's handler is back afterwards.
    TNetErrorHandler callersHandler = ErrorHandler();
    // A no-op handler makes a failed send return false instead of reaching the caller's handler or
    // throwing. The failure text goes to m_lastAttemptError instead.
    SetErrorHandler([](const std::string&) {});
    const bool sent = PushPacket(std::string(kVersionPacketText));
    SetErrorHandler(std::move(callersHandler));
    if (!sent) {
        m_lastAttemptError = nlLastError();
        return false;
    }
    // Cleared on success, so the text describes only a failed last attempt.
    m_lastAttemptError.clear();
    return true;
}

std::string TNetSetClient::PopPacket()
{
    std::lock_guard lock(m_readLock);
    std::string body;
    // What has arrived of a packet stays pending, never waited for, so the stream is not misread
    // when the rest arrives; anything malformed is dropped and reading goes on with the next length.
    if (m_sendFailed && !m_lost) {
        std::lock_guard sendLock(m_sendLock);
        m_lost = true;
        m_lostText = m_sendFailText;
    }
    // -1: the payload is never waited for.
    const TPacketRead read = ReadPacket(m_socket, m_pending, body, -1);
    if (read == TPacketRead::Failed && !m_lost) {
        const TSocketError error = SocketLastError();
        // Only a closed or failed connection marks the client lost. An out-of-range length also
        // returns Failed but leaves the connection in use.
        if (error == TSocketError::ConnectionClosed || error == TSocketError::SystemError ||
            error == TSocketError::InvalidSocket) {
            m_lost = true;
            m_lostText = nlLastError();
        }
    }
    if (read != TPacketRead::Packet)
        body.clear();
    return body;
}

bool TNetSetClient::PushPacket(const std::string& body)
{
    // While connecting there is no writer yet, so the packet is sent directly and the call waits
    // for it.
    if (!m_writer.joinable())
        return SendPacket(m_socket, body); // the version packet, while connecting
    std::string packet = body;
    // Framed on the caller's thread, so the queue holds bytes ready to write and m_queuedBytes
    // counts framed sizes.
    FormatPacket(packet);
    std::string failure;
    {
        std::lock_guard lock(m_sendLock);
        // Crossing the bound fails the client for good: the queue is dropped, and this push and
        // every later one fail with the same text.
        if (!m_sendFailed && m_queuedBytes + packet.size() > kMaxQueuedBytes) {
            m_sendFailed = true;
            m_sendFailText = "The server has not taken what this terminal sent to it.";
            m_sendQueue.clear();
            m_queuedBytes = 0;
        }
        if (m_sendFailed) {
            failure = m_sendFailText;
        } else {
            m_queuedBytes += packet.size();
            m_sendQueue.push_back(std::move(packet));
        }
    }
    // Wakes the writer for a new packet and also any StopWriter wait.
    m_sendChanged.notify_all();
    if (failure.empty())
        return true;
    // This follows HandleLastException's rule: without a handler, the failure is thrown.
    if (!ErrorHandler())
        throw ENetError(failure);
    ErrorHandler()(failure);
    return false;
}

std::size_t TNetSetClient::QueuedBytes()
{
    std::lock_guard lock(m_sendLock);
    return m_queuedBytes;
}

void TNetSetClient::WriteQueued()
{
    std::unique_lock lock(m_sendLock);
    while (true) {
        // The stop flag is checked before the queue, so stopping ends the thread even with packets
        // left; StopWriter has already given them a moment.
        m_sendChanged.wait(lock, [this] { return m_stopWriter || !m_sendQueue.empty(); });
        if (m_stopWriter)
            return;
        std::string packet = std::move(m_sendQueue.front());
        m_sendQueue.pop_front();
        m_writing = true;
        // The lock is released during the write, so PushPacket and QueuedBytes are not held up by
        // a slow server.
        lock.unlock();
        const bool written = WriteBytes(m_socket, packet, &m_stopWriter);
        // The error text is taken right after the write on this thread, because nlLastError
        // reports the calling thread's last error.
        const std::string failText = written ? std::string() : nlLastError();
        lock.lock();
        m_writing = false;
        // Subtracted only after the write, so QueuedBytes still counts the packet in flight.
        m_queuedBytes -= packet.size();
        if (!written) {
            m_sendFailText = failText;
            m_sendFailed = true;
            m_sendQueue.clear();
            m_queuedBytes = 0;
        }
        m_sendChanged.notify_all();
        // After a failure the thread ends. m_sendFailed stays set, so later pushes fail at once.
        if (!written)
            return;
    }
}

} // namespace zentova
