// Ten waiters' phones ordering through a server terminal's handheld server, for the benchmarks
// that load it: the waiters (added to the sample shop's users), the program folder of the
// browser-ordering instances, a phone that follows the pages as a browser does, and percentiles.
#pragma once

#include "handheld_browser.h"

#include "store/users.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace zentova::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kHandhelds = 10;
constexpr int kPageTimeoutMs = 60000;

struct TWaiter {
    const char* name;
    const char* pin;
};
// A waiter signs in on one terminal at a time: a handheld each, the sample shop's four waiters
// and six more (the sign-in pad has the digits 1 to 9).
inline constexpr TWaiter kWaiters[kHandhelds] = {{"Anna", "123"}, {"Ben", "234"},   {"Chloe", "345"},
                                                 {"David", "456"}, {"Ella", "567"}, {"Finn", "678"},
                                                 {"Grace", "891"}, {"Hugo", "912"}, {"Iris", "135"},
                                                 {"Jack", "246"}};

// The waiters that the sample shop lacks, added to its users file.
inline void AddWaiters()
{
    TUsers users;
    users.LoadUsers();
    for (const TWaiter& waiter : kWaiters) {
        if (users.NameExists(waiter.name))
            continue;
        users.AddProvisionalUser();
        users.SetSelectedName(waiter.name);
        users.SetSelectedPassword(static_cast<std::uint16_t>(std::stoi(waiter.pin)));
    }
    users.SaveUsers();
}

inline double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Runs the event loop until `done` holds or the time is up.
inline bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(5);
    if (!done())
        loop.exec();
    return done();
}

// One waiter's phone: follows the pages as a browser does, and times them once asked to.
class THandheld {
public:
    THandheld(int port, int number) : m_port(port), m_number(number), m_waiter(kWaiters[number]) {}

    // From "/" to the sign-in page: the redirect to a fresh browser ID, "Initializing PDA
    // Client" refreshed until the instance answers, the name display passed by.
    void Arrive()
    {
        Go("/");
        Expect("");
        FollowRefresh();
        while (m_page.title == "Initializing PDA Client")
            FollowRefresh();
        Expect("Computer Name Display");
        Click("computerignore", "Redirect Now", "User Login");
    }
    // A round: the PIN on the sign-in keypad, the handheld's own table, a lager added and
    // the changes confirmed, back at the sign-in page.
    void Round()
    {
        const std::string pin = m_waiter.pin;
        for (std::size_t digit = 0; digit + 1 < pin.size(); ++digit)
            Click("userid", pin.substr(digit, 1), "User Login");
        Click("userid", pin.substr(pin.size() - 1), "Table Select");
        Click("table", TableCaption(static_cast<std::size_t>(m_number + 1)), "Sales");
        Click("changetoselectcategory", "Add Item", "Select Category");
        Click("changetoselectitem", "Cold Drinks", "Select Item");
        Click("itemadd", "Lager", "Sales");
        m_confirms.push_back(Clock::now());
        Click("confirmchanges", "Confirm Changes", "User Login");
    }

    void StartTiming() { m_timing = true; }
    const std::vector<double>& Times() const { return m_times; }
    // When each round's "Confirm Changes" was asked for, and the table it was for.
    const std::vector<Clock::time_point>& Confirms() const { return m_confirms; }
    int Table() const { return m_number + 1; }

    struct Failure {
        std::string text;
    };

private:
    static std::string TableCaption(std::size_t number)
    {
        const std::string text = std::to_string(number);
        return text.size() == 1 ? " " + text + " " : text.size() == 2 ? " " + text : text;
    }

    void Go(const std::string& target)
    {
        const auto start = Clock::now();
        TBrowserPage page = FetchPage(m_port, target, kPageTimeoutMs);
        const auto end = Clock::now();
        if (page.status != 200)
            throw Failure{"handheld " + std::to_string(m_number) + ": " + target + " answered " +
                          std::to_string(page.status) + " after " + m_page.title};
        if (m_timing)
            m_times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        m_path = target;
        m_page = std::move(page);
    }
    void FollowRefresh()
    {
        if (m_page.refreshSeconds < 0)
            throw Failure{"handheld " + std::to_string(m_number) + ": no refresh on '" + m_page.title + "'"};
        // A page waiting for something in the terminal is asked again after its delay.
        if (m_page.refreshSeconds > 0)
            std::this_thread::sleep_for(std::chrono::seconds(m_page.refreshSeconds));
        Go(ResolveTarget(m_path, m_page.refreshURL));
    }
    void Click(const std::string& name, const std::string& value, const std::string& then)
    {
        const auto target = SubmitTarget(m_page, m_path, name, value);
        if (!target)
            throw Failure{"handheld " + std::to_string(m_number) + ": no button " + name + "='" + value + "' on '" +
                          m_page.title + "':\n" + m_page.html};
        Go(*target);
        Expect(then);
    }
    void Expect(const std::string& title)
    {
        if (m_page.title != title)
            throw Failure{"handheld " + std::to_string(m_number) + " (" + m_waiter.name + ") expected '" + title +
                          "', got '" + m_page.title + "':\n" + m_page.html};
    }

    int m_port;
    int m_number;
    TWaiter m_waiter;
    bool m_timing = false;
    std::string m_path;
    TBrowserPage m_page;
    std::vector<double> m_times;
    std::vector<Clock::time_point> m_confirms;
};

// The processes of the program file `program`.
inline std::vector<pid_t> ProcessesOf(const fs::path& program)
{
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) == program)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// The program folder of the instances: the built program hard-linked (so that its processes are
// told from others by their file), its subroutines, and the server's data folder as its own.
inline fs::path MakeInstanceFolder(const fs::path& root)
{
    const fs::path folder = root / "handheld";
    fs::create_directories(folder);
    const fs::path dist = ZENTOVA_BENCH_DIST_DIR;
    std::error_code error;
    fs::create_hard_link(dist / "Zentova", folder / "Zentova", error);
    if (error)
        fs::copy_file(dist / "Zentova", folder / "Zentova");
    fs::create_directory_symlink(dist / "subroutines", folder / "subroutines");
    fs::create_directory_symlink(root / "program" / "dynamic", folder / "dynamic");
    return folder / "Zentova";
}

// The ten phones on the web server's `port`, ordering at once: each arrives and goes through a
// first round (its instance starts meanwhile); once all have, each starts timing and goes
// through `rounds` more. The event loop runs meanwhile; what failed is added to `failure`.
inline std::vector<std::unique_ptr<THandheld>> OrderAtOnce(int port, int rounds, std::string& failure)
{
    std::vector<std::unique_ptr<THandheld>> handhelds;
    for (int number = 0; number < kHandhelds; ++number)
        handhelds.push_back(std::make_unique<THandheld>(port, number));
    std::latch warm(kHandhelds);
    std::atomic<int> finished = 0;
    std::mutex failureLock;
    std::vector<std::thread> threads;
    for (auto& handheld : handhelds) {
        threads.emplace_back([&, phone = handheld.get()] {
            bool warmed = false;
            try {
                phone->Arrive();
                phone->Round();
                warmed = true;
                warm.arrive_and_wait();
                phone->StartTiming();
                for (int round = 0; round < rounds; ++round)
                    phone->Round();
            } catch (const THandheld::Failure& error) {
                const std::lock_guard lock(failureLock);
                failure += error.text + "\n";
            }
            if (!warmed)
                warm.count_down();
            ++finished;
        });
    }
    RunEventsUntil([&] { return finished == kHandhelds; }, 600000);
    for (std::thread& thread : threads)
        thread.join();
    return handhelds;
}

} // namespace zentova::bench
