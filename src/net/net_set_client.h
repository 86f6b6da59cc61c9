// The connecting side of the terminal transport: connects with a number of attempts, sends the
// version packet, then exchanges packets with the server. A malformed packet from the server is
// ignored; the client never closes its connection because of one. Packets are written by a thread
// of the client's own, so that a server that stops reading never holds up the caller.
#pragma once

#include "net/net_set.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace zentova {

class TNetSetClient : public TNetSetPushPop {
public:
    // Attempts allowed when none are given: 128 for "localhost" / "127.0.0.1", 32 otherwise.
    static constexpr int kDefaultAttempts = -1;
    static constexpr int kLocalAttempts = 128;
    static constexpr int kRemoteAttempts = 32;
    // A retry delay of -1 makes attempts follow each other at once.
    static constexpr int kNoRetryDelay = -1;
    // Pause after resolving and after connecting, inside every attempt.
    static constexpr int kAttemptPauseMs = 100;
    // How long closing waits for the queued packets to be taken by the server.
    static constexpr int kFlushOnCloseMs = 1000;

    // Connects to host:port. With `connected` the outcome is reported there; without it, failure
    // raises ENetError "Failed to connect.". Attempts must be -1 or 1 to 128.
    TNetSetClient(int port, const std::string& host, bool* connected, TNetErrorHandler errorHandler,
                  const std::string& keyText, int attempts = kDefaultAttempts, int retryDelayMs = kNoRetryDelay);
    ~TNetSetClient() override;

    // The next body from the server, empty when none is complete or it was malformed. A
    // connection that closed or failed marks the client lost (a malformed length does not).
    std::string PopPacket();
    // Whether reading or writing found the connection gone, and the socket layer's text for it.
    // A failed write is seen here from the next PopPacket on.
    bool Lost() const { return m_lost; }
    const std::string& LostText() const { return m_lostText; }
    // Queues one body for the writing thread and returns at once. False, with the error handler
    // called, when the connection has failed or the server has not taken kMaxQueuedBytes; the
    // client is then lost.
    bool PushPacket(const std::string& body);
    // Bytes queued and not yet taken by the connection.
    std::size_t QueuedBytes();

    bool Connected() const { return m_socket != kInvalidSocket; }
    TSocket Socket() const { return m_socket; }
    // Attempts counted from 1001: after connecting, 1000 + the attempt that succeeded; after
    // giving up, 1000 + the attempts allowed.
    int AttemptCounter() const { return m_attemptCounter; }
    // Why the last attempt failed (a resolver message or the socket layer's text).
    const std::string& LastAttemptError() const { return m_lastAttemptError; }

private:
    bool Attempt(int port, const std::string& host, const std::string& keyText);
    void CloseSocket();
    void WriteQueued();
    void StopWriter();

    TSocket m_socket = kInvalidSocket;
    std::mutex m_readLock;
    TPendingPacket m_pending;
    int m_attemptCounter = 0;
    bool m_lost = false;
    std::string m_lostText;
    std::string m_lastAttemptError;

    std::mutex m_sendLock;
    std::condition_variable m_sendChanged;
    std::deque<std::string> m_sendQueue; // framed packets
    std::size_t m_queuedBytes = 0;
    bool m_writing = false;      // the writer holds a packet taken off the queue
    std::atomic<bool> m_stopWriter = false;
    std::atomic<bool> m_sendFailed = false;
    std::string m_sendFailText; // under m_sendLock
    std::thread m_writer;
};

} // namespace zentova
