/*
 * Runs against this machine's real resolver: an address resolves to itself, localhost and the
 * computer's own name resolve, the first name of the loopback address leads back to it, and an
 * unknown name or a malformed address gives an empty list.
 */
#include "net/host_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentova {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

TEST(HostNamesTest, ResolvesNamesBothWays)
{
    EXPECT_EQ(HostNameToIPs("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(Contains(HostNameToIPs("localhost"), "127.0.0.1"));
    EXPECT_FALSE(HostNameToIPs(GetLocalComputerName()).empty()) << GetLocalComputerName();

    // Whatever the loopback address is called, that name leads back to it.
    const auto names = IPToHostNames("127.0.0.1");
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(Contains(HostNameToIPs(names.front()), "127.0.0.1")) << names.front();
}

TEST(HostNamesTest, UnknownNamesAndBadAddressesGiveEmptyLists)
{
    // The .invalid domain is reserved for names that must not resolve.
    EXPECT_TRUE(HostNameToIPs("no-such-host.invalid").empty());
    for (const char* bad : {"", "not an address", "300.1.2.3", "1.2.3"})
        EXPECT_TRUE(IPToHostNames(bad).empty()) << bad;
}

} // namespace
} // namespace zentova
