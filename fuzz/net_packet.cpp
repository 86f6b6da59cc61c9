// Feeds arbitrary bytes to the packet check and to the message server's read path of a client
// that has passed its version check. The first input byte chooses: bit 0 = scrambled with a
// key, bit 1 = a valid version packet goes first (an ordinary packet once the check is passed).
// The server must drop or survive every input without crashing or leaking.
#include "common/alignment_key.h"
#include "net/net_packet.h"
#include "net/net_set_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {
using namespace zentova;

const std::string kKeyText = "FUZZKEY123";

TNetSetServer& Server(bool keyed)
{
    static TNetSetServer scrambled(0, kKeyText, [](const std::string&) {});
    static TNetSetServer plain(0, "", [](const std::string&) {});
    return keyed ? scrambled : plain;
}

const TAlignmentKey& Key()
{
    static const TAlignmentKey key = [] {
        TAlignmentKey made;
        made.SetKeyString(kKeyText);
        return made;
    }();
    return key;
}

bool IsClient(TNetSetServer& server, TSocket socket)
{
    for (const TSocket client : server.GetThreadSafeClientList())
        if (client == socket)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool keyed = data[0] & 1;
    const bool versionFirst = data[0] & 2;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string payload = input;
    ValidatePayload(payload, keyed ? &Key() : nullptr);

    // The server reads a client whose bytes are the input, then finds the connection closed.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    std::string bytes = versionFirst ? FramePacket(kVersionPacketText, keyed ? &Key() : nullptr) : std::string();
    bytes += input;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = send(ends[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break; // a full socket buffer: the rest of an over-long input is left out
        sent += static_cast<std::size_t>(count);
    }
    close(ends[1]);

    TNetSetServer& server = Server(keyed);
    server.AdoptClient(ends[0]);
    // Every pop consumes at least one packet or drops the client, so this ends.
    for (std::size_t pops = 0; pops <= bytes.size() + 1 && IsClient(server, ends[0]); ++pops) {
        TSocket socket = ends[0];
        server.PopPacket(socket, TPopScope::ThisSocketOnly);
    }
    if (IsClient(server, ends[0]))
        __builtin_trap();
    return 0;
}
