// Host-name look-ups through the system resolver.
#include "net/host_names.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zentova {

std::string GetLocalComputerName()
{
    char name[256] = {};
    // The buffer starts zeroed and one byte less than its size is passed, so the text stays
    // terminated even if a long name is cut.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    return name;
}

std::vector<std::string> LocalInterfaceIPs()
{
    std::vector<std::string> addresses;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return addresses;
    // Only IPv4 interfaces that are up and not loopback are kept; entries without an address are
    // skipped before ifa_addr is read.
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP) ||
            (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // An address that several interface entries share is kept once, in the order it was first
        // seen.
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) &&
            std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.emplace_back(text);
    }
    freeifaddrs(interfaces);
    return addresses;
}

std::vector<std::string> HostNameToIPs(const std::string& hostName)
{
    std::vector<std::string> addresses;
    addrinfo hints{};
    // Asking for IPv4 and a stream socket type only keeps each address from coming back once per
    // socket type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) &&
            std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.emplace_back(text);
    }
    freeaddrinfo(found);
    return addresses;
}

std::vector<std::string> IPToHostNames(const std::string& dottedAddress)
{
    std::vector<std::string> names;
    in_addr address{};
    if (inet_pton(AF_INET, dottedAddress.c_str(), &address) != 1)
        return names;
    hostent entry{};
    hostent* result = nullptr;
    int error = 0;
    std::string buffer(1024, '\0');
    // ERANGE means the buffer was too small, so it doubles (1024, 2048, 4096, ...) and the lookup
    // repeats; any other result ends the loop.
    while (gethostbyaddr_r(&address, sizeof(address), AF_INET, &entry, buffer.data(), buffer.size(), &result,
                           &error) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // A failed lookup leaves result null and gives an empty list.
    if (!result || !result->h_name)
        return names;
    names.emplace_back(result->h_name);
    for (char** alias = result->h_aliases; alias && *alias; ++alias)
        names.emplace_back(*alias);
    return names;
}

} // namespace zentova
