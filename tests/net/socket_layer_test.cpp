/*
 * Exercises the socket layer and TSocketGroup over real loopback connections. Each test builds its
 * connections through LoopbackPair, acts on them, and then checks return values, SocketLastError
 * and SocketLastErrorText. An error is read right after the call that failed, because it belongs
 * to the calling thread. LoopbackPair's destructor closes whichever of its three sockets is still
 * valid. A test that closes one of them itself resets that field to kInvalidSocket so it is not
 * closed twice.
 */
#include "net/socket_group.h"
#include "net/socket_layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zentova {
namespace {

// A listening socket on a free loopback port and one connection accepted from it.
struct LoopbackPair {
    // kInvalidSocket marks a socket that was never opened or that the test already closed; the
    // destructor skips these.
    TSocket listening = kInvalidSocket;
    TSocket client = kInvalidSocket;
    TSocket server = kInvalidSocket;
    int port = -1;

    LoopbackPair()
    {
        // Port 0 lets the layer pick a free port, which SocketLocalPort then reads back for the
        // connect.
        listening = SocketOpen(0);
        EXPECT_NE(listening, kInvalidSocket) << SocketLastErrorText();
        EXPECT_TRUE(SocketListen(listening)) << SocketLastErrorText();
        port = SocketLocalPort(listening);
        TSocketAddress address;
        EXPECT_TRUE(SocketResolve("127.0.0.1:" + std::to_string(port), address));
        client = SocketOpen(0);
        EXPECT_TRUE(SocketConnect(client, address)) << SocketLastErrorText();
        // Waiting up to 5000 ms for the listener to become readable ensures a connection is
        // queued, since SocketAccept fails at once with NoPendingConnection when none is.
        EXPECT_TRUE(SocketWaitReadable(listening, 5000));
        server = SocketAccept(listening);
        EXPECT_NE(server, kInvalidSocket) << SocketLastErrorText();
    }
    ~LoopbackPair()
    {
        for (TSocket socket : {listening, client, server})
            if (socket != kInvalidSocket)
                SocketClose(socket);
    }
};

// Collects bytes until expected is reached, a 5000 ms wait expires, or a read returns 0 (nothing
// available) or -1 (closed or error); callers compare against the full string, so a short result
// shows up as a mismatch.
std::string ReadAvailable(TSocket socket, std::size_t expected)
{
    std::string received;
    char buffer[4096];
    while (received.size() < expected && SocketWaitReadable(socket, 5000)) {
        int count = SocketRead(socket, buffer, sizeof buffer);
        if (count <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received;
}

TEST(SocketLayerTest, ListensOnFreePortAndCarriesBytesBothWays)
{
    LoopbackPair pair;
    EXPECT_GT(pair.port, 0);
    EXPECT_EQ(SocketLocalPort(pair.listening), pair.port);
    EXPECT_EQ(SocketRemoteAddress(pair.server).rfind("127.0.0.1:", 0), 0u);

    char buffer[16];
    // A read with nothing available returns 0 instead of blocking; -1 is kept for errors and a
    // closed peer.
    EXPECT_EQ(SocketRead(pair.server, buffer, sizeof buffer), 0) << "nothing sent yet: a read must not block";

    // The explicit length keeps the embedded '\0' in the string, which checks that bytes are
    // carried by count and not cut at a terminator.
    const std::string request("ping\0pong", 9);
    ASSERT_EQ(SocketWrite(pair.client, request.data(), static_cast<int>(request.size())), 9);
    EXPECT_EQ(ReadAvailable(pair.server, request.size()), request);
    ASSERT_EQ(SocketWrite(pair.server, "ok", 2), 2);
    EXPECT_EQ(ReadAvailable(pair.client, 2), "ok");
}

TEST(SocketLayerTest, PeerCloseIsReportedAfterItsLastBytes)
{
    LoopbackPair pair;
    ASSERT_EQ(SocketWrite(pair.client, "bye", 3), 3);
    // Shutting down only the client's write side signals end of stream while the client can still
    // read the reply sent below.
    ASSERT_TRUE(SocketShutdownWrite(pair.client));
    EXPECT_EQ(ReadAvailable(pair.server, 3), "bye");
    char buffer[8];
    ASSERT_TRUE(SocketWaitReadable(pair.server, 5000));
    // Only after "bye" has been consumed does the end show up, as -1 with ConnectionClosed, unlike
    // the 0 that means no data yet.
    EXPECT_EQ(SocketRead(pair.server, buffer, sizeof buffer), -1);
    EXPECT_EQ(SocketLastError(), TSocketError::ConnectionClosed);

    // The other direction stays open after a one-sided shutdown.
    ASSERT_EQ(SocketWrite(pair.server, "late", 4), 4);
    EXPECT_EQ(ReadAvailable(pair.client, 4), "late");
}

TEST(SocketLayerTest, WriteReturnsZeroWhenTheSendBufferIsFullAndNothingIsLost)
{
    LoopbackPair pair;
    std::string chunk(64 * 1024, '\0');
    for (std::size_t index = 0; index < chunk.size(); ++index)
        chunk[index] = static_cast<char>(index * 7);
    std::string sent;
    for (int round = 0; round < 10000; ++round) {
        // A full send buffer yields 0 rather than blocking; a partial count appends only the
        // accepted prefix, so sent holds exactly what the server must receive.
        int count = SocketWrite(pair.client, chunk.data(), static_cast<int>(chunk.size()));
        ASSERT_GE(count, 0) << SocketLastErrorText();
        if (count == 0)
            break;
        sent.append(chunk, 0, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(SocketWrite(pair.client, chunk.data(), 1), 0) << "the peer reads nothing, so the buffer stays full";
    // A timeout of 0 only polls, and a full buffer is not writable.
    EXPECT_FALSE(SocketWaitWritable(pair.client, 0));
    EXPECT_EQ(ReadAvailable(pair.server, sent.size()), sent);
}

// One wait over several connections: quiet ones time out, input or an end on any one of them
// ends the wait, and an empty list has nothing to wait for.
TEST(SocketLayerTest, AWaitOverSeveralSocketsEndsWithInputOnAnyOfThem)
{
    LoopbackPair first, second;
    const std::vector<TSocket> both{first.server, second.server};
    // Neither server has input yet, so a 20 ms wait returns false.
    EXPECT_FALSE(SocketsWaitReadable(both, 20));
    // An empty list returns false instead of waiting or failing.
    EXPECT_FALSE(SocketsWaitReadable({}, 20));
    ASSERT_EQ(SocketWrite(second.client, "x", 1), 1);
    EXPECT_TRUE(SocketsWaitReadable(both, 5000));
    // Only the second connection has input, so listing the first alone still times out.
    EXPECT_FALSE(SocketsWaitReadable({first.server}, 20));
    EXPECT_EQ(ReadAvailable(second.server, 1), "x");
    EXPECT_FALSE(SocketsWaitReadable(both, 20));
    // Closing the peer makes first.server readable with end of stream; the field is reset so the
    // destructor does not close it again.
    SocketClose(first.client);
    first.client = kInvalidSocket;
    EXPECT_TRUE(SocketsWaitReadable(both, 5000));
}

TEST(SocketLayerTest, AWakeEndsAWaitThatListsItUntilItIsCleared)
{
    LoopbackPair quiet;
    TSocketWake wake;
    ASSERT_NE(wake.Descriptor(), kInvalidSocket);
    const std::vector<TSocket> listed{quiet.server, wake.Descriptor()};
    EXPECT_FALSE(SocketsWaitReadable(listed, 20));
    // Two wakes from another thread are enough to end the wait that is already in progress on this
    // thread.
    std::thread waker([&] {
        wake.Wake();
        wake.Wake();
    });
    EXPECT_TRUE(SocketsWaitReadable(listed, 5000));
    waker.join();
    // The wake stays readable after ending a wait, so a poll with timeout 0 still reports it.
    EXPECT_TRUE(SocketsWaitReadable(listed, 0)) << "it stays woken until cleared";
    wake.Clear();
    // Clearing an already cleared wake leaves it quiet and does not make it readable.
    EXPECT_FALSE(SocketsWaitReadable(listed, 20)) << "one clear takes back every wake before it";
    wake.Clear();
    EXPECT_FALSE(SocketsWaitReadable(listed, 20));
}

TEST(SocketLayerTest, AcceptWithoutWaitingConnectionFailsAtOnce)
{
    TSocket listening = SocketOpen(0);
    ASSERT_TRUE(SocketListen(listening));
    // Without a queued connection, accept returns kInvalidSocket at once instead of blocking.
    EXPECT_EQ(SocketAccept(listening), kInvalidSocket);
    EXPECT_EQ(SocketLastError(), TSocketError::NoPendingConnection);
    SocketClose(listening);
}

TEST(SocketLayerTest, ErrorTextsOfFailedOperations)
{
    // A port that was just free and is no longer listened on refuses connections.
    TSocket probe = SocketOpen(0);
    ASSERT_TRUE(SocketListen(probe));
    int closedPort = SocketLocalPort(probe);
    SocketClose(probe);
    TSocketAddress address;
    ASSERT_TRUE(SocketResolve("localhost:" + std::to_string(closedPort), address));
    TSocket client = SocketOpen(0);
    EXPECT_FALSE(SocketConnect(client, address));
    EXPECT_EQ(SocketLastErrorText(), "Connection refused.");
    SocketClose(client);

    // A port in use is a system error: the layer's text, "->" and the operating system's text.
    TSocket first = SocketOpen(0);
    ASSERT_TRUE(SocketListen(first));
    // Reusing a port that is still listened on fails either at open or at listen, depending on
    // address reuse; both paths must leave the same error text.
    TSocket second = SocketOpen(SocketLocalPort(first));
    if (second == kInvalidSocket) {
        EXPECT_EQ(SocketLastError(), TSocketError::SystemError);
    } else {
        // Address reuse lets the bind through on Linux; the listen is what fails.
        EXPECT_FALSE(SocketListen(second));
        SocketClose(second);
    }
    EXPECT_EQ(SocketLastErrorText(),
              "A system error occurred, call nlGetSystemError.->" + SocketSystemErrorText(EADDRINUSE));
    SocketClose(first);

    char buffer[4] = {};
    // Each entry pairs a name for the failure message with a call that must fail; the last one
    // shows that a closed descriptor counts as not valid.
    const std::vector<std::pair<const char*, std::function<bool()>>> invalidUses = {
        {"read", [&] { return SocketRead(kInvalidSocket, buffer, 4) == -1; }},
        {"write", [&] { return SocketWrite(kInvalidSocket, buffer, 4) == -1; }},
        {"listen", [] { return !SocketListen(kInvalidSocket); }},
        {"accept", [] { return SocketAccept(kInvalidSocket) == kInvalidSocket; }},
        {"close", [] { return !SocketClose(kInvalidSocket); }},
        {"local port", [] { return SocketLocalPort(kInvalidSocket) == -1; }},
        {"closed descriptor", [] {
             TSocket socket = SocketOpen(0);
             SocketClose(socket);
             return SocketWrite(socket, "x", 1) == -1;
         }},
    };
    for (const auto& [name, use] : invalidUses) {
        // Clearing first ensures the text checked comes from this call and not from an earlier
        // one.
        SocketClearError();
        EXPECT_TRUE(use()) << name;
        EXPECT_EQ(SocketLastErrorText(), "Socket is not valid.") << name;
    }
}

TEST(SocketLayerTest, ResolvesHostAndPort)
{
    struct Case {
        const char* text;
        bool resolves;
        std::uint32_t ip;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:51000", true, 0x7F000001u, 51000},
        {"localhost:80", true, 0x7F000001u, 80},
        {"10.1.2.3", true, 0x0A010203u, 0},
        {"127.0.0.1:65536", false, 0, 0},
        {"127.0.0.1:x", false, 0, 0},
        {":80", false, 0, 0},
        {"no-such-host.invalid:80", false, 0, 0},
    };
    for (const Case& test : cases) {
        TSocketAddress address;
        EXPECT_EQ(SocketResolve(test.text, address), test.resolves) << test.text;
        EXPECT_EQ(address.valid, test.resolves) << test.text;
        if (test.resolves) {
            EXPECT_EQ(address.ip, test.ip) << test.text;
            EXPECT_EQ(address.port, test.port) << test.text;
        } else {
            EXPECT_EQ(SocketLastError(), TSocketError::HostNotFound) << test.text;
        }
    }
}

TEST(SocketLayerTest, LastErrorBelongsToTheCallingThread)
{
    // The call fails on this thread only; seenElsewhere starts as InvalidSocket so the check
    // passes only if the other thread really reads None.
    SocketAccept(kInvalidSocket);
    TSocketError seenElsewhere = TSocketError::InvalidSocket;
    std::thread([&] { seenElsewhere = SocketLastError(); }).join();
    EXPECT_EQ(seenElsewhere, TSocketError::None);
    EXPECT_EQ(SocketLastError(), TSocketError::InvalidSocket);
}

TEST(SocketGroupTest, ReportsOnlyMembersWithInputOrEnd)
{
    LoopbackPair first;
    LoopbackPair second;
    TSocketGroup group;
    // Members are registered with a caller-chosen 64-bit key, and Wait reports that key rather
    // than the socket.
    ASSERT_TRUE(group.Add(first.server, 1));
    ASSERT_TRUE(group.Add(second.server, 2));
    std::vector<std::uint64_t> ready;
    // With nothing ready, a zero timeout still succeeds and leaves ready empty.
    ASSERT_TRUE(group.Wait(0, ready));
    EXPECT_TRUE(ready.empty());

    ASSERT_EQ(SocketWrite(second.client, "x", 1), 1);
    ASSERT_TRUE(group.Wait(5000, ready));
    EXPECT_EQ(ready, std::vector<std::uint64_t>{2});

    // Input left unread is reported again; a removed member is not; an ended peer is.
    ASSERT_TRUE(group.Wait(5000, ready));
    // ready is replaced on each call rather than appended to, so the unread byte gives {2} again,
    // not {2, 2}.
    EXPECT_EQ(ready, std::vector<std::uint64_t>{2});
    ASSERT_TRUE(group.Remove(second.server));
    SocketShutdownWrite(first.client);
    ASSERT_TRUE(group.Wait(5000, ready));
    EXPECT_EQ(ready, std::vector<std::uint64_t>{1});

    // Add rejects an invalid socket and sets the same text as the plain socket calls.
    EXPECT_FALSE(group.Add(kInvalidSocket, 3));
    EXPECT_EQ(SocketLastErrorText(), "Socket is not valid.");
}

} // namespace
} // namespace zentova
