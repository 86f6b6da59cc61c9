// The handheld addresses and their update thread.
#include "net/handheld_addresses.h"

#include "common/implicit_sync.h"
#include "net/host_names.h"

#include <QString>

#include <future>
#include <memory>
#include <thread>

namespace zentova {

namespace {

constexpr unsigned kPollMs = 100;
constexpr auto kRebuildEvery = std::chrono::minutes(1);
constexpr const char* kGroup = ""; // served by the main thread's timer and modal waits

bool IsLoopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0;
}

void AddOnce(std::vector<std::string>& entries, const std::string& entry)
{
    // Empty and loopback entries are dropped before the duplicate check, so they never reach the
    // list.
    if (entry.empty() || IsLoopback(entry))
        return;
    const QString text = QString::fromStdString(entry);
    // A linear scan with a comparison that ignores case: "Host" after "host" is dropped, and the
    // first spelling stays.
    for (const std::string& known : entries) {
        if (QString::fromStdString(known).compare(text, Qt::CaseInsensitive) == 0)
            return;
    }
    entries.push_back(entry);
}

} // namespace

TAddressLookups SystemAddressLookups()
{
    return {GetLocalComputerName, LocalInterfaceIPs, HostNameToIPs, IPToHostNames};
}

std::vector<std::string> PDAAddressEntries(const TAddressLookups& lookups)
{
    std::vector<std::string> addresses;
    const std::string computer = lookups.computerName();
    if (!computer.empty()) {
        for (const std::string& address : lookups.nameToIPs(computer))
            AddOnce(addresses, address);
    }
    for (const std::string& address : lookups.interfaceAddresses())
        AddOnce(addresses, address);
    // Names come only from the addresses gathered so far, not from the addresses that those names
    // add later.
    std::vector<std::string> names;
    for (const std::string& address : addresses) {
        for (const std::string& name : lookups.ipToNames(address))
            AddOnce(names, name);
    }
    std::vector<std::string> entries = addresses;
    for (const std::string& name : names)
        AddOnce(entries, name);
    for (const std::string& name : names) {
        for (const std::string& address : lookups.nameToIPs(name))
            AddOnce(entries, address);
    }
    return entries;
}

std::string PDAAddressURL(const std::string& entry, int port)
{
    return "http://" + entry + ":" + std::to_string(port) + "/";
}

TUpdatePDAAddressThread::TUpdatePDAAddressThread(TStateQuery state, TBuild build, TShow show)
    : m_state(std::move(state)), m_build(std::move(build)), m_show(std::move(show))
{
}

std::optional<std::vector<std::string>> TUpdatePDAAddressThread::BuildUnlessTerminated()
{
    // A name look-up can take as long as the resolver likes; the staff leaving the screen do not
    // wait for it. It runs apart, and its answer is dropped once this thread is told to end.
    auto answer = std::make_shared<std::promise<std::vector<std::string>>>();
    std::future<std::vector<std::string>> entries = answer->get_future();
    // The worker holds its own copies of the build function and of the shared promise, so it can
    // still finish and set a value after this method has returned and after the thread object is
    // gone.
    std::thread([build = m_build, answer] {
        try {
            answer->set_value(build());
        } catch (...) {
            answer->set_exception(std::current_exception());
        }
    }).detach();
    // Polling every kPollMs means an end request waits at most about 100 ms for a slow resolver.
    while (entries.wait_for(std::chrono::milliseconds(kPollMs)) != std::future_status::ready) {
        if (Terminated())
            return std::nullopt;
    }
    // get() rethrows any exception the build raised, so it leaves ExecuteX.
    return entries.get();
}

void TUpdatePDAAddressThread::ExecuteX()
{
    bool first = true;
    TServerState shown;
    auto lastBuild = std::chrono::steady_clock::now();
    do {
        TServerState state;
        ImplicitSynchronize(kGroup, [&] { state = m_state(); }, this);
        const auto now = std::chrono::steady_clock::now();
        // The first pass always builds. Otherwise, when nothing changed and the list is under a
        // minute old, continue jumps to the while condition, so the thread still sleeps kPollMs
        // before it asks again.
        if (!first && state.running == shown.running && state.port == shown.port && state.starts == shown.starts && now - lastBuild < kRebuildEvery)
            continue;
        first = false;
        shown = state;
        lastBuild = now;
        std::vector<std::string> urls;
        // While the server is off, no lookup runs and an empty list is handed to the main thread.
        if (state.running) {
            const std::optional<std::vector<std::string>> entries = BuildUnlessTerminated();
            // No entries means termination was seen during the build; the thread leaves without
            // showing anything.
            if (!entries)
                break;
            for (const std::string& entry : *entries)
                urls.push_back(PDAAddressURL(entry, state.port));
        }
        // Checked again so that a thread told to end during the build does not hand the main
        // thread a list.
        if (Terminated())
            break;
        ImplicitSynchronize(kGroup, [&] { m_show(urls); }, this);
    } while (!TermSleep(kPollMs));
}

} // namespace zentova
