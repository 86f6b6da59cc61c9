// The addresses under which a handheld reaches the handheld server, as the Network Server screen
// lists them, and the worker that keeps that list up to date without stalling the main thread
// on the resolver.
#pragma once

#include "common/thread_x.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// Where the addresses come from; SystemAddressLookups() asks the machine and its resolver.
struct TAddressLookups {
    std::function<std::string()> computerName;
    std::function<std::vector<std::string>()> interfaceAddresses;
    std::function<std::vector<std::string>(const std::string& name)> nameToIPs;
    std::function<std::vector<std::string>(const std::string& address)> ipToNames;
};
TAddressLookups SystemAddressLookups();

// The addresses of the computer's name and of its interfaces, then the host names of those
// addresses, then the addresses of those names; loopback addresses (which no handheld can use)
// are left out, and of entries equal without regard to case the first is kept.
std::vector<std::string> PDAAddressEntries(const TAddressLookups& lookups);
// "http://" + entry + ":" + port + "/"
std::string PDAAddressURL(const std::string& entry, int port);

// Every 100 ms asks the main thread whether the handheld server runs (and on which port); at
// once when that changed, else at most once a minute, builds the address list on this thread
// and hands it to the main thread (empty while the server is off).
class TUpdatePDAAddressThread : public TThreadX {
public:
    struct TServerState {
        bool running = false;
        int port = 0;
        int starts = 0; // a stop and a start between two looks still count as a change
    };
    using TStateQuery = std::function<TServerState()>;             // main thread
    using TBuild = std::function<std::vector<std::string>()>;       // this thread
    using TShow = std::function<void(const std::vector<std::string>& urls)>; // main thread

    TUpdatePDAAddressThread(TStateQuery state, TBuild build, TShow show);

protected:
    void ExecuteX() override;

private:
    // The build's entries; none when the thread was told to end first.
    std::optional<std::vector<std::string>> BuildUnlessTerminated();

    TStateQuery m_state;
    TBuild m_build;
    TShow m_show;
};

} // namespace zentova
