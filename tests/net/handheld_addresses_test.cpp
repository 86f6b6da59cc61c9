// The addresses the Network Server screen offers for handhelds, over a made-up resolver.
#include "net/handheld_addresses.h"

#include <gtest/gtest.h>

#include <map>

namespace zentova {
namespace {

using TNames = std::vector<std::string>;

TEST(PDAAddresses, NameAndInterfaceAddressesThenTheirNamesThenTheNamesAddresses)
{
    // The computer's name resolves to a loopback address only, as on many machines; the
    // interfaces give what a phone can use.
    const std::map<std::string, TNames> addresses{
        {"till", {"127.0.1.1", "192.0.2.10"}},
        {"till.shop.lan", {"192.0.2.10", "198.51.100.4"}},
        {"TILL", {"192.0.2.10"}},
    };
    const std::map<std::string, TNames> names{
        {"192.0.2.10", {"till.shop.lan", "TILL"}},
        {"198.51.100.7", {"till"}},
        {"127.0.1.1", {"localhost"}},
    };
    TAddressLookups lookups;
    lookups.computerName = [] { return std::string("till"); };
    lookups.interfaceAddresses = [] { return TNames{"198.51.100.7", "192.0.2.10"}; };
    lookups.nameToIPs = [&](const std::string& name) {
        const auto found = addresses.find(name);
        return found == addresses.end() ? TNames{} : found->second;
    };
    lookups.ipToNames = [&](const std::string& address) {
        const auto found = names.find(address);
        return found == names.end() ? TNames{} : found->second;
    };
    // The second address's "till" is "TILL" again, and the loopback address is left out (so
    // its name is never asked for).
    EXPECT_EQ(PDAAddressEntries(lookups),
              (TNames{"192.0.2.10", "198.51.100.7", "till.shop.lan", "TILL", "198.51.100.4"}));

    lookups.computerName = [] { return std::string(); };
    lookups.interfaceAddresses = [] { return TNames{}; };
    EXPECT_TRUE(PDAAddressEntries(lookups).empty());
    EXPECT_EQ(PDAAddressURL("192.0.2.10", 51001), "http://192.0.2.10:51001/");
}

TEST(PDAAddresses, TheMachinesOwnInterfacesGiveNoLoopbackAddress)
{
    for (const std::string& address : SystemAddressLookups().interfaceAddresses())
        EXPECT_NE(address.rfind("127.", 0), 0u) << address;
}

} // namespace
} // namespace zentova
