// The computer's network name and host-name look-ups in both directions (IPv4 only, as the
// terminals address each other). Plain resolver calls; no sockets are opened here.
#pragma once

#include <string>
#include <vector>

namespace zentova {

// This computer's network name.
std::string GetLocalComputerName();
// Dotted IPv4 addresses of this computer's network interfaces that are up, the loopback ones
// left out, each once, in the system's order.
std::vector<std::string> LocalInterfaceIPs();
// Dotted IPv4 addresses of a host name, each once, in the resolver's order; empty when unknown.
std::vector<std::string> HostNameToIPs(const std::string& hostName);
// The host's name followed by its aliases; empty when the address does not parse or has no name.
std::vector<std::string> IPToHostNames(const std::string& dottedAddress);

} // namespace zentova
