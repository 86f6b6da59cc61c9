#include "common/alignment_key.h"
#include "net/net_packet.h"
#include "net/net_set_client.h"
#include "net/net_set_server.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentova {
namespace {

using TClock = std::chrono::steady_clock;
const std::string kKey = "K3Y4TESTS0";

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (TClock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A peer that speaks raw bytes, to send what a well-behaved terminal never would.
class TRawPeer {
public:
    // Connects from `from`, one of this computer's addresses (another computer, as the server sees it).
    explicit TRawPeer(int port, const std::string& from = "127.0.0.1")
    {
        m_socket = SocketOpenFrom(from);
        TSocketAddress address;
        EXPECT_TRUE(SocketResolve("127.0.0.1:" + std::to_string(port), address));
        EXPECT_TRUE(SocketConnect(m_socket, address)) << SocketLastErrorText();
    }
    struct TAccepted {
        TSocket socket;
    };
    explicit TRawPeer(TAccepted accepted) : m_socket(accepted.socket) {}
    ~TRawPeer() { Close(); }
    TRawPeer(const TRawPeer&) = delete;
    TRawPeer& operator=(const TRawPeer&) = delete;

    void Send(std::string_view bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const int count = SocketWrite(m_socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            ASSERT_GE(count, 0) << SocketLastErrorText();
            if (count == 0)
                SocketWaitWritable(m_socket, 1000);
            sent += static_cast<std::size_t>(count);
        }
    }
    void SendBody(std::string_view body, const TAlignmentKey* key) { Send(FramePacket(body, key)); }
    // Reads exactly count bytes, waiting at most 5 s.
    std::string Receive(std::size_t count)
    {
        std::string bytes;
        const auto end = TClock::now() + std::chrono::seconds(5);
        while (bytes.size() < count && TClock::now() < end) {
            char buffer[4096];
            const int got = SocketRead(m_socket, buffer, static_cast<int>(std::min(count - bytes.size(), sizeof buffer)));
            if (got < 0)
                break;
            if (got == 0)
                SocketWaitReadable(m_socket, 100);
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    // The next body, checked and unscrambled.
    std::string ReceiveBody(const TAlignmentKey* key)
    {
        const std::string prefix = Receive(4);
        if (prefix.size() != 4)
            return "<no packet>";
        std::string payload = Receive(static_cast<std::size_t>(ReadPacketLength(prefix.data())));
        return ValidatePayload(payload, key) ? payload : "<invalid packet>";
    }
    // Whether the other end has closed the connection (waiting at most 2 s for it); what it
    // sent before is read and discarded.
    bool ClosedByServer()
    {
        const auto end = TClock::now() + std::chrono::seconds(2);
        std::string buffer(64 * 1024, '\0');
        while (TClock::now() < end) {
            if (SocketWaitReadable(m_socket, 100) && SocketRead(m_socket, buffer.data(), static_cast<int>(buffer.size())) < 0)
                return true;
        }
        return false;
    }
    // Whether the server has closed the connection by now (without waiting).
    bool ClosedNow()
    {
        char byte;
        return SocketWaitReadable(m_socket, 0) && SocketRead(m_socket, &byte, 1) < 0;
    }
    void Close()
    {
        if (m_socket != kInvalidSocket)
            SocketClose(m_socket);
        m_socket = kInvalidSocket;
    }

private:
    TSocket m_socket = kInvalidSocket;
};

class NetSetTest : public testing::Test {
protected:
    NetSetTest() { m_key.SetKeyString(kKey); }

    std::unique_ptr<TNetSetServer> StartServer(const std::string& keyText = kKey)
    {
        auto server = std::make_unique<TNetSetServer>(0, keyText, [this](const std::string& text) {
            m_errors.push_back(text);
        });
        EXPECT_TRUE(server->Listening());
        return server;
    }
    static bool WaitForClients(TNetSetServer& server, std::size_t count)
    {
        return WaitUntil([&] { return server.GetThreadSafeClientList().size() == count; });
    }
    // Pops until a body arrives or the time-out passes; the sender comes back in `sender`.
    static std::string PopBody(TNetSetServer& server, TSocket& sender, int timeoutMs = 3000)
    {
        std::string body;
        WaitUntil([&] { return !(body = server.PopPacket(sender)).empty(); }, timeoutMs);
        return body;
    }
    static std::string PopBody(TNetSetClient& client, int timeoutMs = 3000)
    {
        std::string body;
        WaitUntil([&] { return !(body = client.PopPacket()).empty(); }, timeoutMs);
        return body;
    }
    // A client connected to a raw server peer of this test, which reads nothing until told; the
    // client's error texts are collected in m_errors. Both ends have small buffers, so that a few
    // packets are more than the connection holds.
    std::unique_ptr<TRawPeer> ConnectToRawServer(std::unique_ptr<TNetSetClient>& client)
    {
        const TSocket listener = SocketOpen(0);
        EXPECT_TRUE(SocketListen(listener));
        bool connected = false;
        client = std::make_unique<TNetSetClient>(SocketLocalPort(listener), "127.0.0.1", &connected,
                                                 [this](const std::string& text) { m_errors.push_back(text); }, kKey, 1);
        EXPECT_TRUE(connected);
        TSocket accepted = kInvalidSocket;
        EXPECT_TRUE(WaitUntil([&] { return (accepted = SocketAccept(listener)) != kInvalidSocket; }));
        SocketClose(listener);
        const int small = 64 * 1024;
        ::setsockopt(accepted, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ::setsockopt(client->Socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        return std::make_unique<TRawPeer>(TRawPeer::TAccepted{accepted});
    }
    // A port that nothing listens on.
    static int ClosedPort()
    {
        const TSocket socket = SocketOpen(0);
        SocketListen(socket);
        const int port = SocketLocalPort(socket);
        SocketClose(socket);
        return port;
    }

    TAlignmentKey m_key;
    std::vector<std::string> m_errors;
};

TEST_F(NetSetTest, ServerAndClientExchangeScrambledPackets)
{
    auto server = StartServer();
    bool connected = false;
    TNetSetClient client(server->Port(), "localhost", &connected, nullptr, kKey);
    ASSERT_TRUE(connected);
    EXPECT_EQ(client.AttemptCounter(), 1001);
    ASSERT_TRUE(WaitForClients(*server, 1));
    const TSocket serverSide = server->GetThreadSafeClientList().front();

    const std::string large(64 * 1024, '\xA5');
    for (const std::string& body : {std::string("order 12"), large}) {
        ASSERT_TRUE(client.PushPacket(body));
        TSocket sender = kInvalidSocket;
        EXPECT_EQ(PopBody(*server, sender), body);
        EXPECT_EQ(sender, serverSide);

        ASSERT_TRUE(server->PushPacket(body + "!", serverSide));
        EXPECT_EQ(PopBody(client), body + "!");
    }
    EXPECT_TRUE(m_errors.empty());

    // A client that goes away is forgotten at the next read.
    {
        TNetSetClient leaving(server->Port(), "127.0.0.1", &connected, nullptr, kKey);
        ASSERT_TRUE(WaitForClients(*server, 2));
    }
    TSocket sender = kInvalidSocket;
    EXPECT_TRUE(WaitUntil([&] { server->PopPacket(sender); return server->GetThreadSafeClientList().size() == 1; }));
    EXPECT_EQ(server->GetThreadSafeClientList().front(), serverSide);
}

TEST_F(NetSetTest, VersionPacketIsCheckedBeforeAnythingIsDelivered)
{
    auto server = StartServer();
    std::string lower(kVersionPacketText);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });

    struct Case {
        const char* name;
        std::string first;
        bool kept;
    };
    const Case cases[] = {
        {"version text in lower case", lower, true},
        {"another first body", "hello server", false},
        {"version text cut short", std::string(kVersionPacketText.substr(0, kVersionPacketText.size() - 1)), false},
    };
    for (const auto& c : cases) {
        TRawPeer peer(server->Port());
        peer.SendBody(c.first, &m_key);
        peer.SendBody("second", &m_key);
        TSocket sender = kInvalidSocket;
        if (c.kept) {
            EXPECT_EQ(PopBody(*server, sender), "second") << c.name;
            EXPECT_EQ(server->GetThreadSafeClientList().size(), 1u) << c.name;
            peer.Close();
        } else {
            EXPECT_TRUE(peer.ClosedByServer()) << c.name;
            EXPECT_EQ(server->PopPacket(sender), "") << c.name;
        }
        EXPECT_TRUE(WaitUntil([&] { server->PopPacket(sender); return server->GetThreadSafeClientList().empty(); }))
            << c.name;
    }
}

// Peers that connect and then stall before passing the version check: they are no clients,
// nothing the server's caller does waits for them, they are closed once their time is up (a
// silent one sooner), and a terminal beside them is served all along.
TEST_F(NetSetTest, UnverifiedPeersNeverHoldUpTheServerAndAreDroppedInTime)
{
    auto server = StartServer();
    const std::string version = FramePacket(kVersionPacketText, &m_key);
    struct Case {
        const char* name;
        std::string sent;
        int closedAfterMs;
    };
    const Case cases[] = {
        {"nothing at all", "", TNetSetServer::kFirstBytesTimeMs},
        {"a length prefix and then nothing", version.substr(0, 4), TNetSetServer::kVersionTimeLimitMs},
        {"half of the version packet", version.substr(0, version.size() / 2), TNetSetServer::kVersionTimeLimitMs},
    };
    bool connected = false;
    TNetSetClient terminal(server->Port(), "127.0.0.1", &connected, nullptr, kKey);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(WaitForClients(*server, 1));
    TSocket sender = kInvalidSocket;
    for (const Case& c : cases) {
        // Timed from before the connection: the server may accept it, and start its clock, before
        // the peer's connect returns.
        const auto start = TClock::now();
        TRawPeer peer(server->Port());
        peer.Send(c.sent);
        auto longestPop = TClock::duration::zero();
        int delivered = 0;
        bool closed = false;
        while (!closed && TClock::now() - start < std::chrono::seconds(10)) {
            ASSERT_TRUE(terminal.PushPacket("order " + std::to_string(delivered)));
            // Each read is timed on its own: waiting for the order to arrive is not the server's.
            std::string body;
            WaitUntil([&] {
                const auto before = TClock::now();
                body = server->PopPacket(sender);
                longestPop = std::max(longestPop, TClock::now() - before);
                return !body.empty();
            }, 1000);
            delivered += body == "order " + std::to_string(delivered);
            EXPECT_EQ(server->GetThreadSafeClientList().size(), 1u) << c.name;
            closed = peer.ClosedNow();
        }
        const auto dropped = TClock::now() - start;
        EXPECT_TRUE(closed) << c.name;
        EXPECT_GE(dropped, std::chrono::milliseconds(c.closedAfterMs)) << c.name;
        EXPECT_LT(dropped, std::chrono::milliseconds(c.closedAfterMs + 1500)) << c.name;
        EXPECT_LT(longestPop, std::chrono::milliseconds(1000)) << c.name << ": a read waited for the stalled peer";
        EXPECT_GT(delivered, 0) << c.name;
    }
    // A first packet far longer than any version packet is refused without waiting for it.
    TRawPeer greedy(server->Port());
    std::string prefix;
    AppendPacketLength(prefix, TNetSetServer::kMaxVersionPayload + 1);
    greedy.Send(prefix);
    const auto sent = TClock::now();
    EXPECT_TRUE(greedy.ClosedByServer());
    EXPECT_LT(TClock::now() - sent, std::chrono::milliseconds(TNetSetServer::kFirstBytesTimeMs));
}

// Strangers opening connections by the hundred and sending nothing: from one address all but a
// few are closed at once; from many, the oldest make room for the newest. Either way a terminal
// that joins meanwhile passes its version check and is served.
TEST_F(NetSetTest, AFloodOfIdleConnectionsDoesNotKeepATerminalFromJoining)
{
    struct Case {
        const char* name;
        int addresses;
        int perAddress;
    };
    const Case cases[] = {
        {"one address", 1, 300},
        {"many addresses", 40, static_cast<int>(TNetSetServer::kMaxHandshakesPerAddress)},
    };
    for (const Case& c : cases) {
        auto server = StartServer();
        std::vector<std::unique_ptr<TRawPeer>> flood;
        for (int a = 0; a < c.addresses; ++a)
            for (int n = 0; n < c.perAddress; ++n)
                flood.push_back(std::make_unique<TRawPeer>(server->Port(), "127.0.1." + std::to_string(a + 1)));
        if (c.addresses == 1) {
            std::size_t closed = 0;
            WaitUntil([&] {
                closed = static_cast<std::size_t>(std::count_if(flood.begin(), flood.end(), [](auto& peer) { return peer->ClosedNow(); }));
                return closed >= flood.size() - TNetSetServer::kMaxHandshakesPerAddress;
            }, 2000);
            // At most the address's share is held open.
            EXPECT_LE(flood.size() - closed, TNetSetServer::kMaxHandshakesPerAddress) << c.name;
        }
        const auto start = TClock::now();
        bool connected = false;
        TNetSetClient terminal(server->Port(), "127.0.0.1", &connected, nullptr, kKey, 1);
        ASSERT_TRUE(connected) << c.name;
        ASSERT_TRUE(terminal.PushPacket("joined"));
        TSocket sender = kInvalidSocket;
        EXPECT_EQ(PopBody(*server, sender), "joined") << c.name;
        EXPECT_LT(TClock::now() - start, std::chrono::seconds(2)) << c.name;
        EXPECT_EQ(server->GetThreadSafeClientList(), std::vector<TSocket>{sender}) << c.name;
    }
}

TEST_F(NetSetTest, MalformedPacketsDropTheClientButNotTheOthers)
{
    auto server = StartServer();
    bool connected = false;
    TNetSetClient good(server->Port(), "127.0.0.1", &connected, nullptr, kKey);
    ASSERT_TRUE(connected);

    std::string badChecksum = FramePacket("payload", &m_key);
    badChecksum[4] ^= 0x10;
    std::string image(64, 'q');
    image += std::string("\xff\x00\x00\x00", 4);
    std::string badImage;
    AppendPacketLength(badImage, static_cast<std::int32_t>(image.size() + ChecksumSizeForBody(image.size())));
    badImage += PacketChecksum(image, ChecksumSizeForBody(image.size())) + image;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"length over 0x2000000", std::string("\x01\x00\x00\x02", 4)},
        {"negative length", std::string("\xff\xff\xff\xff", 4)},
        {"zero length", std::string("\x00\x00\x00\x00", 4)},
        {"checksum mismatch", badChecksum},
        {"body that does not unscramble", badImage},
        {"body cut off by the peer", FramePacket("a body that never ends", &m_key).substr(0, 12)},
    };
    for (const auto& c : cases) {
        TRawPeer bad(server->Port());
        bad.SendBody(kVersionPacketText, &m_key);
        ASSERT_TRUE(WaitForClients(*server, 2)) << c.name;
        bad.Send(c.bytes);
        if (std::string(c.name) == "body cut off by the peer")
            bad.Close();
        ASSERT_TRUE(good.PushPacket(std::string("still here: ") + c.name));
        TSocket sender = kInvalidSocket;
        std::string delivered;
        EXPECT_TRUE(WaitUntil([&] {
            const std::string body = server->PopPacket(sender);
            if (!body.empty())
                delivered = body;
            return !delivered.empty() && server->GetThreadSafeClientList().size() == 1;
        })) << c.name;
        EXPECT_EQ(delivered, std::string("still here: ") + c.name);
    }
}

// A packet that stops halfway is kept without waiting for its rest, and its client dropped once
// the packet's time is up.
TEST_F(NetSetTest, ServerDropsAClientWhosePacketStallsWithoutWaitingForIt)
{
    auto server = StartServer();
    TRawPeer peer(server->Port());
    peer.SendBody(kVersionPacketText, &m_key);
    ASSERT_TRUE(WaitForClients(*server, 1));
    const std::string packet = FramePacket("stalled body", &m_key);
    peer.Send(packet.substr(0, 10));
    TSocket sender = kInvalidSocket;
    const auto start = TClock::now();
    auto longestPop = TClock::duration::zero();
    EXPECT_TRUE(WaitUntil([&] {
        const auto before = TClock::now();
        server->PopPacket(sender);
        longestPop = std::max(longestPop, TClock::now() - before);
        return server->GetThreadSafeClientList().empty();
    }, 8000));
    EXPECT_GE(TClock::now() - start, std::chrono::milliseconds(TNetSetPushPop::kBodyTimeoutMs - 100));
    EXPECT_LT(longestPop, std::chrono::milliseconds(500));
}

// Sends are queued and written by the server's own thread: a client that stops reading holds up
// neither the caller nor the clients that read, and once what it is owed passes the bound it is
// dropped like a client whose connection is gone.
TEST_F(NetSetTest, AClientThatStopsReadingIsDroppedWithoutHoldingUpTheOthers)
{
    auto server = StartServer();
    TRawPeer stopped(server->Port());
    stopped.SendBody(kVersionPacketText, &m_key);
    ASSERT_TRUE(WaitForClients(*server, 1));
    const TSocket stoppedSide = server->GetThreadSafeClientList().front();
    bool connected = false;
    TNetSetClient reading(server->Port(), "127.0.0.1", &connected, nullptr, kKey);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(WaitForClients(*server, 2));

    const std::string large(1024 * 1024, '\x5A');
    auto longestPush = TClock::duration::zero();
    TSocket sender = kInvalidSocket;
    int sent = 0;
    const int enough = static_cast<int>(TNetSetServer::kMaxQueuedBytes / large.size()) + 64;
    while (sent < enough && server->GetThreadSafeClientList().size() == 2) {
        const auto before = TClock::now();
        server->PushPacket(large + std::to_string(sent), server->GetThreadSafeClientList());
        longestPush = std::max(longestPush, TClock::now() - before);
        ASSERT_EQ(PopBody(reading), large + std::to_string(sent)) << "packet " << sent;
        ++sent;
        server->PopPacket(sender);
    }
    EXPECT_EQ(server->GetThreadSafeClientList().size(), 1u);
    EXPECT_LT(sent, enough);
    EXPECT_GT(sent, static_cast<int>(TNetSetServer::kMaxQueuedBytes / large.size()) / 2);
    EXPECT_LT(longestPush, std::chrono::milliseconds(1000));
    EXPECT_EQ(server->QueuedBytes(stoppedSide), 0u);
    EXPECT_TRUE(stopped.ClosedByServer());
    // The reading client goes on.
    ASSERT_TRUE(server->PushPacket("after", server->GetThreadSafeClientList().front()));
    EXPECT_EQ(PopBody(reading), "after");
}

// The client's sends never wait for the server: a server that stops reading takes what was
// queued in order once it reads again, and one that never does is given up at the queue's bound,
// with the error handler told and the client lost.
TEST_F(NetSetTest, AClientsSendsNeverWaitForAServerThatStopsReading)
{
    std::unique_ptr<TNetSetClient> client;
    const auto server = ConnectToRawServer(client);
    EXPECT_EQ(server->ReceiveBody(&m_key), kVersionPacketText);

    // Far more than the connection's buffers hold, while the server reads nothing: a send that
    // waited for the server would time out and fail.
    const std::string large(1024 * 1024, '\x3C');
    const int held = 6;
    for (int i = 0; i < held; ++i)
        ASSERT_TRUE(client->PushPacket(large + std::to_string(i))) << "packet " << i;
    EXPECT_TRUE(m_errors.empty());
    for (int i = 0; i < held; ++i)
        ASSERT_EQ(server->ReceiveBody(&m_key), large + std::to_string(i)) << "packet " << i;
    EXPECT_EQ(client->PopPacket(), "");
    EXPECT_FALSE(client->Lost());

    // A last packet queued just before the client closes still reaches the server.
    ASSERT_TRUE(client->PushPacket("goodbye"));
    client.reset();
    EXPECT_EQ(server->ReceiveBody(&m_key), "goodbye");
}

TEST_F(NetSetTest, AClientWhoseServerNeverReadsIsLostByTheQueuesBoundOrTheStall)
{
    std::unique_ptr<TNetSetClient> client;
    const auto server = ConnectToRawServer(client);

    const std::string large(4 * 1024 * 1024, '\x3C');
    // The bound counts packets as they go on the wire, scrambled and framed.
    const int enough = static_cast<int>(TNetSetPushPop::kMaxQueuedBytes / FramePacket(large, &m_key).size()) + 4;
    int taken = 0;
    while (taken < enough && client->PushPacket(large))
        ++taken;
    // Given up at the bound, or sooner where framing is slow enough for the first write to stall
    // past its time-out.
    EXPECT_LT(taken, enough);
    ASSERT_EQ(m_errors.size(), 1u) << (m_errors.empty() ? "" : m_errors.front());
    EXPECT_EQ(client->PopPacket(), "");
    EXPECT_TRUE(client->Lost());
    EXPECT_EQ(client->LostText(), m_errors.front());
    // Once lost, a send fails at once.
    EXPECT_FALSE(client->PushPacket("more"));
}

TEST_F(NetSetTest, LengthPrefixArrivingInPiecesIsKept)
{
    auto server = StartServer("");
    TRawPeer peer(server->Port());
    peer.SendBody(kVersionPacketText, nullptr);
    ASSERT_TRUE(WaitForClients(*server, 1));
    const std::string packet = FramePacket("pieces", nullptr);
    TSocket sender = kInvalidSocket;
    for (std::size_t at = 0; at < 3; ++at) {
        peer.Send(packet.substr(at, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(server->PopPacket(sender), "") << at;
    }
    peer.Send(packet.substr(3));
    EXPECT_EQ(PopBody(*server, sender), "pieces");
    EXPECT_EQ(server->GetThreadSafeClientList().size(), 1u);
}

TEST_F(NetSetTest, ThreeClientsAreServedRoundRobin)
{
    auto server = StartServer();
    std::vector<std::unique_ptr<TNetSetClient>> clients;
    for (int i = 0; i < 3; ++i) {
        bool connected = false;
        clients.push_back(std::make_unique<TNetSetClient>(server->Port(), "127.0.0.1", &connected, nullptr, kKey));
        ASSERT_TRUE(connected);
    }
    ASSERT_TRUE(WaitForClients(*server, 3));
    const std::vector<TSocket> order = server->GetThreadSafeClientList();
    TSocket sender = kInvalidSocket;
    // One pass reads the three version packets and delivers nothing.
    EXPECT_EQ(server->PopPacket(sender), "");
    for (int i = 0; i < 3; ++i)
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(clients[i]->PushPacket(std::string(1, char('A' + i)) + std::to_string(n)));
    // Every packet on its way before the server reads.
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(clients.begin(), clients.end(), [](const auto& client) { return client->QueuedBytes() == 0; });
    }));

    std::size_t previous = order.size();
    std::vector<std::string> bodies;
    for (int pop = 0; pop < 6; ++pop) {
        const std::string body = PopBody(*server, sender);
        ASSERT_FALSE(body.empty());
        bodies.push_back(body);
        const auto index = static_cast<std::size_t>(std::find(order.begin(), order.end(), sender) - order.begin());
        ASSERT_LT(index, order.size());
        if (previous < order.size()) {
            EXPECT_EQ(index, (previous + 1) % order.size()) << "pop " << pop;
        }
        previous = index;
    }
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"A0", "A1", "B0", "B1", "C0", "C1"}));
}

TEST_F(NetSetTest, ClientKeepsPiecesAndIgnoresMalformedPackets)
{
    std::unique_ptr<TNetSetClient> client;
    const auto server = ConnectToRawServer(client);
    EXPECT_EQ(server->ReceiveBody(&m_key), kVersionPacketText);

    // A length prefix in pieces.
    const std::string packet = FramePacket("first", &m_key);
    server->Send(packet.substr(0, 3));
    EXPECT_EQ(client->PopPacket(), "");
    server->Send(packet.substr(3));
    EXPECT_EQ(PopBody(*client), "first");

    // Malformed packets are ignored and the connection goes on.
    std::string damaged = FramePacket("damaged", &m_key);
    damaged.back() ^= 1;
    server->Send(damaged);
    EXPECT_EQ(client->PopPacket(), "");
    server->Send(std::string("\x01\x00\x00\x02", 4));
    EXPECT_EQ(client->PopPacket(), "");
    server->SendBody("second", &m_key);
    EXPECT_EQ(PopBody(*client), "second");

    // A payload that stalls is given up after the time-out but kept: its rest completes it.
    const std::string slow = FramePacket("slow body", &m_key);
    server->Send(slow.substr(0, 20));
    EXPECT_EQ(client->PopPacket(), "");
    server->Send(slow.substr(20));
    EXPECT_EQ(PopBody(*client), "slow body");
    EXPECT_TRUE(client->Connected());
}

TEST_F(NetSetTest, ClientAttemptsAndTheirLimits)
{
    const int port = ClosedPort();
    struct Case {
        const char* host;
        int attempts;
        int expected;
    };
    // Default attempts: 128 for the local host in any case, 32 for any other host.
    for (const Case& c : {Case{"LocalHost", TNetSetClient::kDefaultAttempts, 128},
                          Case{"127.0.0.2", TNetSetClient::kDefaultAttempts, 32}, Case{"127.0.0.1", 3, 3}}) {
        bool connected = true;
        TNetSetClient client(port, c.host, &connected, nullptr, "", c.attempts);
        EXPECT_FALSE(connected) << c.host;
        EXPECT_FALSE(client.Connected()) << c.host;
        EXPECT_EQ(client.AttemptCounter(), 1000 + c.expected) << c.host;
        EXPECT_EQ(client.LastAttemptError(), "Connection refused.") << c.host;
    }

    for (int attempts : {0, -2, 129}) {
        try {
            TNetSetClient client(port, "127.0.0.1", nullptr, nullptr, "", attempts);
            ADD_FAILURE() << attempts;
        } catch (const ENetError& error) {
            EXPECT_STREQ(error.what(), "MaxPortsToTry must be between 1 and 128.");
        }
    }
    try {
        TNetSetClient client(port, "127.0.0.1", nullptr, nullptr, "", 1);
        ADD_FAILURE() << "connected to a closed port";
    } catch (const ENetError& error) {
        EXPECT_STREQ(error.what(), "Failed to connect.");
    }

    bool connected = true;
    TNetSetClient unresolved(port, "no-such-host.invalid", &connected, nullptr, "", 1);
    EXPECT_FALSE(connected);
    EXPECT_EQ(unresolved.LastAttemptError(),
              "Failed to resolve hostname \"no-such-host.invalid:" + std::to_string(port) + "\".");

    // An unconnected client reports the failed send through its handler.
    TNetSetClient handled(port, "127.0.0.1", &connected, [this](const std::string& text) { m_errors.push_back(text); },
                          "", 1);
    EXPECT_FALSE(handled.PushPacket("lost"));
    EXPECT_EQ(m_errors, std::vector<std::string>{"Socket is not valid."});
}

TEST_F(NetSetTest, RetryDelayOfMinusOneDoesNotSleepBetweenAttempts)
{
    const int port = ClosedPort();
    auto timed = [port](int delay) {
        bool connected = true;
        const auto start = TClock::now();
        TNetSetClient client(port, "127.0.0.1", &connected, nullptr, "", 3, delay);
        EXPECT_FALSE(connected);
        return TClock::now() - start;
    };
    const auto withoutDelay = timed(TNetSetClient::kNoRetryDelay);
    const auto withDelay = timed(600);
    // Each attempt pauses 100 ms after resolving; a delay adds its time between attempts.
    EXPECT_GE(withoutDelay, std::chrono::milliseconds(3 * TNetSetClient::kAttemptPauseMs));
    EXPECT_GE(withDelay, std::chrono::milliseconds(3 * TNetSetClient::kAttemptPauseMs + 2 * 600));
    EXPECT_LT(withoutDelay, withDelay - std::chrono::milliseconds(1000));
}

TEST_F(NetSetTest, NullServerAndFailedStart)
{
    TNetSetServer null(-1, kKey, nullptr);
    TSocket sender = kInvalidSocket;
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.Listening());
    EXPECT_EQ(null.PopPacket(sender), "");
    EXPECT_TRUE(null.PushPacket("anything", 12345));
    EXPECT_TRUE(null.GetThreadSafeClientList().empty());

    auto first = StartServer();
    TNetSetServer second(first->Port(), kKey, [this](const std::string& text) { m_errors.push_back(text); });
    EXPECT_FALSE(second.Listening());
    EXPECT_TRUE(second.GetThreadSafeClientList().empty());
    EXPECT_EQ(second.PopPacket(sender), "");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].rfind("A system error occurred, call nlGetSystemError.->", 0), 0u) << m_errors[0];
    EXPECT_THROW(TNetSetServer(first->Port(), kKey, nullptr), ENetError);

    // Sending to a socket that does not exist fails through the handler.
    EXPECT_FALSE(first->PushPacket("lost", 1 << 20));
    EXPECT_EQ(m_errors.back(), "Socket is not valid.");
}

TEST(TerminalPortTest, EnvironmentMayMoveThePort)
{
    struct Case {
        const char* value;
        int port;
    };
    for (const Case& c : {Case{nullptr, 51000}, Case{"52345", 52345}, Case{"", 51000}, Case{"70000", 51000},
                          Case{"12ab", 51000}}) {
        if (c.value)
            setenv("ZENTOVA_TERMINAL_PORT", c.value, 1);
        else
            unsetenv("ZENTOVA_TERMINAL_PORT");
        EXPECT_EQ(TerminalPort(), c.port) << (c.value ? c.value : "unset");
    }
    unsetenv("ZENTOVA_TERMINAL_PORT");
}

} // namespace
} // namespace zentova
