// Packet reading and writing with time-outs, and the socket layer's error texts.
#include "net/net_set.h"

#include "common/alignment_key.h"
#include "net/net_packet.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace zentova {
namespace {

using TClock = std::chrono::steady_clock;

constexpr int kDefaultTerminalPort = 51000;

int MillisecondsLeft(TClock::time_point start, int timeoutMs)
{
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    // Clamped at zero: with timeoutMs 5000 and 5200 ms spent, this gives 0 instead of a negative
    // wait.
    return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

} // namespace

int TerminalPort()
{
    const char* text = std::getenv("ZENTOVA_TERMINAL_PORT");
    // An unset or empty variable keeps the default port.
    if (!text || !*text)
        return kDefaultTerminalPort;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // The whole text must be one number in range. "8080" gives 8080, while "8080x", "0" and
    // "70000" all give 51000.
    return (*end == '\0' && port > 0 && port <= 65535) ? static_cast<int>(port) : kDefaultTerminalPort;
}

std::string THawkNLDLL::nlLastError()
{
    return SocketLastErrorText();
}

void THawkNLDLL::nlException(const std::string& text)
{
    // An empty text takes the layer's own text, so a caller can raise the current socket error
    // without composing one.
    throw ENetError(text.empty() ? nlLastError() : text);
}

TNetSetPushPop::TNetSetPushPop(TNetErrorHandler errorHandler) : m_errorHandler(std::move(errorHandler)) {}

TNetSetPushPop::~TNetSetPushPop() = default;

void TNetSetPushPop::FormatPacket(std::string& body) const
{
    body = FramePacket(body, m_key.get());
}

bool TNetSetPushPop::ValidatePacket(std::string& payload) const
{
    return ValidatePayload(payload, m_key.get());
}

bool TNetSetPushPop::ReadBytes(TSocket socket, int count, std::string& bytes, bool& failed, int timeoutMs)
{
    failed = false;
    // Out-of-range counts fail before anything is reserved, so a bad length never causes a large
    // allocation. A buffer that already holds more than `count` cannot belong to this read.
    if (count < 0 || count > kMaxPayloadLength || bytes.size() > static_cast<std::size_t>(count)) {
        failed = true;
        return false;
    }
    const std::size_t wanted = static_cast<std::size_t>(count);
    const auto start = TClock::now();
    while (bytes.size() < wanted) {
        const std::size_t had = bytes.size();
        // Grow by doubling, so a large payload arriving in small pieces is not copied again
        // and again; but never reserve more than was announced.
        if (bytes.capacity() < wanted)
            bytes.reserve(std::min(wanted, std::max<std::size_t>(256, bytes.capacity() * 2)));
        // The string is grown to its reserved size so SocketRead can write straight into it. It is
        // then shrunk back to what arrived.
        bytes.resize(std::min(wanted, bytes.capacity()));
        const int received = SocketRead(socket, bytes.data() + had, static_cast<int>(bytes.size() - had));
        // A negative result counts as nothing received, so the buffer keeps only bytes that really
        // arrived.
        bytes.resize(had + static_cast<std::size_t>(std::max(received, 0)));
        if (received < 0) {
            failed = true;
            return false;
        }
        if (bytes.size() == wanted)
            break;
        // With a time-out of -1, reading goes on while data comes. It stops at the first empty
        // read, and the partial bytes stay in `bytes` for the next call.
        if (timeoutMs < 0) {
            if (received == 0)
                return false;
            continue;
        }
        // Sleep in the kernel until more arrives instead of spinning on the socket.
        const int left = MillisecondsLeft(start, timeoutMs);
        // After a read that returned bytes, the loop reads again at once; only an empty read
        // waits. When the wait returns false, the time left is checked again, so a wait that ends
        // before the deadline loops instead of giving up.
        if (left == 0 || (received == 0 && !SocketWaitReadable(socket, left) && MillisecondsLeft(start, timeoutMs) == 0))
            return false;
    }
    // The whole count is added once, when the read completes, including bytes gathered by earlier
    // calls.
    m_totalBytes += static_cast<std::uint32_t>(wanted);
    return true;
}

bool TNetSetPushPop::WriteBytes(TSocket socket, std::string_view bytes, const std::atomic<bool>* stop)
{
    // With a stop flag the waits are short, so that whoever sets it is not held up.
    constexpr int kStopCheckMs = 100;
    const auto start = TClock::now();
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // A short write reports how much went out, and the rest is retried from `sent`.
        const int written = SocketWrite(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (written < 0)
            return false;
        sent += static_cast<std::size_t>(written);
        if (sent == bytes.size())
            break;
        const int left = MillisecondsLeft(start, kWriteTimeoutMs);
        // Time is checked only after a partial write, so a write that completes at once never
        // fails on time. ETIMEDOUT is recorded so that nlLastError describes the give-up.
        if (left == 0 || (stop && *stop))
            return SocketFailWithSystemError(ETIMEDOUT);
        // The loop waits only after a write that took nothing. With a stop flag each wait lasts at
        // most 100 ms, so the flag is seen soon.
        if (written == 0)
            SocketWaitWritable(socket, stop ? std::min(left, kStopCheckMs) : left);
    }
    return true;
}

bool TNetSetPushPop::SendPacket(TSocket socket, const std::string& body)
{
    // The body is copied because FormatPacket replaces its argument in place.
    std::string packet = body;
    FormatPacket(packet);
    if (WriteBytes(socket, packet))
        return true;
    // The socket layer's text for the failed write goes to the handler, or is thrown when there is
    // no handler.
    HandleLastException();
    return false;
}

TPacketRead TNetSetPushPop::ReadPacket(TSocket socket, TPendingPacket& pending, std::string& body, int bodyTimeoutMs,
                                       std::int32_t maxLength)
{
    bool failed = false;
    // Whether this call begins the packet decides if the first byte's time is recorded. A packet
    // that was already started keeps its original time.
    const bool fresh = !pending.Started();
    const auto noteStart = [&pending, fresh] {
        if (fresh && pending.Started())
            pending.started = TClock::now();
    };
    if (pending.length < 0) {
        // The prefix is never waited for, so a silent socket returns Nothing at once.
        if (!ReadBytes(socket, kPacketLengthBytes, pending.bytes, failed, -1)) {
            noteStart();
            return failed ? TPacketRead::Failed : TPacketRead::Nothing;
        }
        pending.length = ReadPacketLength(pending.bytes.data());
        // Cleared so that `pending.bytes` collects the payload from here on.
        pending.bytes.clear();
        // The length is checked against both the caller's limit and the global maximum before any
        // payload is read; a handshake, for example, passes a smaller limit.
        if (pending.length < 0 || pending.length > std::min(maxLength, kMaxPayloadLength)) {
            pending.length = -1;
            return TPacketRead::Failed;
        }
    }
    // What has arrived stays in `pending.bytes`, so after a Short result the next call continues
    // where this one stopped.
    if (!ReadBytes(socket, pending.length, pending.bytes, failed, bodyTimeoutMs)) {
        noteStart();
        return failed ? TPacketRead::Failed : TPacketRead::Short;
    }
    body = std::move(pending.bytes);
    // Reset before validating, so an Invalid packet is dropped and the next read starts with a new
    // length prefix.
    pending = TPendingPacket{};
    if (!ValidatePacket(body)) {
        body.clear();
        return TPacketRead::Invalid;
    }
    // Only packets that pass validation are counted.
    ++m_packetCount;
    return TPacketRead::Packet;
}

void TNetSetPushPop::SetKeyStr(const std::string& text)
{
    // Without a key, FramePacket and ValidatePayload receive a null key and leave bodies
    // unscrambled.
    if (text.empty()) {
        m_key.reset();
        return;
    }
    // The new key is built completely before it replaces m_key.
    auto key = std::make_unique<TAlignmentKey>();
    key->SetKeyString(text);
    m_key = std::move(key);
}

void TNetSetPushPop::FreeKey()
{
    m_key.reset();
}

void TNetSetPushPop::HandleLastException()
{
    const std::string text = nlLastError();
    // nlException always throws, so the handler is reached only when one is set.
    if (!m_errorHandler)
        nlException(text);
    m_errorHandler(text);
}

} // namespace zentova
