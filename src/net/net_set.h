// The base of the terminal transport: the socket layer's error texts (THawkNLDLL) and the
// packet reading and writing shared by the message server and its clients (TNetSetPushPop).
// Which sockets are read, and when, is the server's and the client's business.
#pragma once

#include "common/exception.h"
#include "net/net_packet.h"
#include "net/socket_layer.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zentova {

class TAlignmentKey;

// Errors of the transport: the socket layer's own texts, or the transport's messages.
ZENTOVA_EXCEPTION(ENetError, Exception);

// Receives the socket layer's error text when a send or the set-up fails.
using TNetErrorHandler = std::function<void(const std::string& text)>;

// The terminal port: 51000, unless the environment variable ZENTOVA_TERMINAL_PORT holds another
// port (tests run many servers side by side). A normal run never sets it.
int TerminalPort();

// Start and stop of the socket layer for one user of it, and its error texts. The layer needs no
// start on this platform; what remains is how its errors become texts and exceptions.
class THawkNLDLL {
public:
    THawkNLDLL() = default;
    virtual ~THawkNLDLL() = default;
    THawkNLDLL(const THawkNLDLL&) = delete;
    THawkNLDLL& operator=(const THawkNLDLL&) = delete;

    // The layer's text for the calling thread's last error; a system error is followed by "->"
    // and the operating system's text.
    static std::string nlLastError();
    // Raises ENetError with `text`, or with nlLastError when `text` is empty.
    [[noreturn]] static void nlException(const std::string& text = {});
};

// A packet being received: the bytes of its length prefix or of its payload that have arrived
// so far, kept between reads because a peer's bytes may come in pieces.
struct TPendingPacket {
    std::string bytes;
    std::int32_t length = -1; // payload length once the prefix is complete
    std::chrono::steady_clock::time_point started{}; // when its first byte arrived

    bool Started() const { return length >= 0 || !bytes.empty(); }
};

enum class TPacketRead {
    Nothing, // no complete packet yet; what arrived is kept
    Packet,  // a valid packet; the body is returned
    Short,   // the payload did not complete within the time-out
    Failed,  // the connection failed or the length was out of range
    Invalid, // checksum mismatch or a body that does not unscramble
};

class TNetSetPushPop : public THawkNLDLL {
public:
    // How long a started packet may take to arrive, and a write to complete.
    static constexpr int kBodyTimeoutMs = 5000;
    static constexpr int kWriteTimeoutMs = 5000;
    // Bytes that may wait to be sent on one connection, framed: room for two of the largest
    // packets. Neither end waits for a peer to take what it sends; over this bound the peer is
    // given up.
    static constexpr std::size_t kMaxQueuedBytes = 2 * static_cast<std::size_t>(kMaxPayloadLength) + 1024 * 1024;

    explicit TNetSetPushPop(TNetErrorHandler errorHandler = nullptr);
    ~TNetSetPushPop() override;

    // Replaces `body` with its framed packet (scrambled first when a key is set).
    void FormatPacket(std::string& body) const;
    // Checks and strips the checksum of a payload and unscrambles it; on success `payload` holds
    // the body.
    bool ValidatePacket(std::string& payload) const;

    // Reads until `bytes` holds `count` bytes; bytes already in it count. True when complete.
    // A failed read (a connection error, or a count outside 0 to 0x2000000) sets `failed`; giving
    // up when `timeoutMs` has passed does not. A time-out of -1 takes only what has arrived,
    // never waiting.
    bool ReadBytes(TSocket socket, int count, std::string& bytes, bool& failed, int timeoutMs);
    // Writes all bytes; false on an error, when 5 seconds pass first, or once `stop` is set.
    bool WriteBytes(TSocket socket, std::string_view bytes, const std::atomic<bool>* stop = nullptr);

    // Frames and writes one body; on failure calls HandleLastException and returns false.
    bool SendPacket(TSocket socket, const std::string& body);

    // Reads the next packet of `socket`: its length prefix as far as it has arrived, then its
    // payload within `bodyTimeoutMs` (-1: as far as it has arrived, never waiting). What has
    // arrived stays in `pending` (with the time of its first byte) when Nothing or Short is
    // returned. A length above `maxLength` fails the read.
    TPacketRead ReadPacket(TSocket socket, TPendingPacket& pending, std::string& body, int bodyTimeoutMs,
                           std::int32_t maxLength = kMaxPayloadLength);

    // Sets the scrambling key from a text; an empty text means bodies travel unscrambled.
    void SetKeyStr(const std::string& text);
    bool HasKey() const { return m_key != nullptr; }

    // Hands nlLastError to the error handler; without a handler, raises it.
    void HandleLastException();
    const TNetErrorHandler& ErrorHandler() const { return m_errorHandler; }
    void SetErrorHandler(TNetErrorHandler handler) { m_errorHandler = std::move(handler); }

    // Bytes and packets received so far.
    std::uint32_t TotalBytes() const { return m_totalBytes; }
    std::uint32_t PacketCount() const { return m_packetCount; }

protected:
    void FreeKey();

private:
    // Counted by every thread that reads (the server's handshakes are read on its own thread).
    std::atomic<std::uint32_t> m_totalBytes = 0;
    std::atomic<std::uint32_t> m_packetCount = 0;
    TNetErrorHandler m_errorHandler;
    std::unique_ptr<TAlignmentKey> m_key;
};

} // namespace zentova
