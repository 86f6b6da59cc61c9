// Ordering from handhelds: ten waiters' browsers order at once through a server terminal (the
// real main window in this process, on its "Network Server" screen) whose handheld server runs
// the real terminal program as a browser-ordering instance for each of them. Every handheld
// first gets its instance and goes through one round; then each page of the rounds is timed
// from its request to the last byte of its answer. Prints p50 and p95 against their targets of
// 15 ms and 50 ms, and the largest resident size of an instance (VmRSS; PSS beside it) against
// 80 MB. Ending the server screen ends the instances; none may be left.
#include "bench_run.h"
#include "handheld_browser.h"
#include "alert_dismisser.h"
#include "offscreen_screen.h"
#include "sample_shops.h"

#include "common/screen_code.h"
#include "common/ui/click_area.h"
#include "net/terminal_network.h"
#include "net/terminal_sync.h"
#include "shell/module_profile.h"
#include "shell/programs.h"
#include "shell/run_mode.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "store/data_store.h"
#include "store/user_activity_log.h"
#include "store/users.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <latch>
#include <mutex>
#include <thread>

namespace {

using namespace zentova;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kHandhelds = 10;
constexpr int kTimedRounds = 12;
constexpr int kPageTimeoutMs = 60000;
constexpr double kTargetP50Ms = 15;
constexpr double kTargetP95Ms = 50;
constexpr double kTargetInstanceMb = 80;

struct TWaiter {
    const char* name;
    const char* pin;
};
// A waiter signs in on one terminal at a time: a handheld each, the sample shop's four waiters
// and six more (the sign-in pad has the digits 1 to 9).
const TWaiter kWaiters[kHandhelds] = {{"Anna", "123"}, {"Ben", "234"},   {"Chloe", "345"}, {"David", "456"},
                                      {"Ella", "567"}, {"Finn", "678"},  {"Grace", "891"}, {"Hugo", "912"},
                                      {"Iris", "135"}, {"Jack", "246"}};

// The waiters that the sample shop lacks, added to its users file.
void AddWaiters()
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

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// The server terminal of this process, on the sample shop, with alerts printed and dismissed.
class TServerTerminal {
public:
    explicit TServerTerminal(const fs::path& root)
    {
        m_store = std::make_unique<TDataStore>((root / "program/").string(), (root / "temp").string());
        TDataStore::SetCurrent(m_store.get());
        AddWaiters();
        TTerminalHooks hooks;
        hooks.ErrorHandling = TErrorHandlingScope::None;
        hooks.EndProgram = [] {};
        hooks.NetworkPort = [] { return 0; };
        hooks.HandheldPort = [] { return 0; };
        hooks.HandheldAddresses = [] { return std::vector<std::string>{}; };
        hooks.OpenInBrowser = [](const std::string&) {};
        const auto profile = ReadModuleProfile(DynCompat("BLD"));
        m_main = std::make_unique<Tmfrm>(ParseRunMode({}), profile.value_or(TModuleProfile{}), m_log, std::move(hooks));
        if (!m_main->Create())
            return;
        m_main->StartAfterCreation();
        m_main->show();
        const auto& backupRunning = m_main->Flow().Hooks().BackupRunning;
        WaitUntil([&] { return m_main->Flow().CurrentScreen() != TScreenCode::Void && !(backupRunning && backupRunning()); },
                  20000);
    }
    ~TServerTerminal()
    {
        m_main.reset();
        QCoreApplication::processEvents();
        TDataStore::SetCurrent(nullptr);
    }

    Tmfrm& Main() { return *m_main; }

    // Runs the event loop until `done` holds or the time is up.
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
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

    // The "Network Server" screen entered from the main menu, with its handheld server on.
    int ServeHandhelds()
    {
        if (!m_main)
            return 0;
        // The first main menu's backup holds screen changes ("Please wait for the current
        // backup to finish."): the press is repeated until it is over.
        const auto& backupRunning = m_main->Flow().Hooks().BackupRunning;
        WaitUntil(
            [&] {
                if (m_main->Flow().CurrentScreen() == TScreenCode::Serv)
                    return true;
                if (!backupRunning || !backupRunning())
                    Press("mpnsarea");
                return m_main->Flow().CurrentScreen() == TScreenCode::Serv;
            },
            60000);
        if (m_main->Flow().CurrentScreen() != TScreenCode::Serv)
            return 0;
        if (m_main->HandheldServerPort() == 0)
            Press("servministartbtn");
        return m_main->HandheldServerPort();
    }
    // "Disconnect": the server screen ends, and with it the handheld server and its instances.
    void EndServing() { Press("servdisbtn"); }

private:
    bool Press(const char* name)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QWidget* control = window->objectName() == name ? window : window->findChild<QWidget*>(name);
            if (control) {
                const bool pressed = ClickControl(control);
                QCoreApplication::processEvents();
                return pressed;
            }
        }
        std::fprintf(stderr, "no control %s\n", name);
        return false;
    }

    std::unique_ptr<TDataStore> m_store;
    TUserActivityLog m_log;
    bench::TAlertDismisser m_dismiss;
    std::unique_ptr<Tmfrm> m_main;
};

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
        Click("confirmchanges", "Confirm Changes", "User Login");
    }

    void StartTiming() { m_timing = true; }
    const std::vector<double>& Times() const { return m_times; }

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
        bench::TBrowserPage page = bench::FetchPage(m_port, target, kPageTimeoutMs);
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
        Go(bench::ResolveTarget(m_path, m_page.refreshURL));
    }
    void Click(const std::string& name, const std::string& value, const std::string& then)
    {
        const auto target = bench::SubmitTarget(m_page, m_path, name, value);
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
    bench::TBrowserPage m_page;
    std::vector<double> m_times;
};

// The processes of the program file `program`.
std::vector<pid_t> ProcessesOf(const fs::path& program)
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

// A "Key:   value kB" figure of a /proc file, in megabytes; 0 when absent.
double ProcMegabytes(const std::string& file, const std::string& key)
{
    std::ifstream status(file);
    std::string word;
    while (status >> word) {
        if (word == key) {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// The program folder of the instances: the built program hard-linked (so that its processes are
// told from others by their file), its subroutines, and the server's data folder as its own.
fs::path MakeInstanceFolder(const fs::path& root)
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

void BM_HandheldPages(benchmark::State& state)
{
    const fs::path root = bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-handheld");
    if (!bench::RunSampleShop(root / "program", "", root / "sampleshop.log")) {
        state.SkipWithError("the sample shop tool failed");
        fs::remove_all(root);
        return;
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QString::fromStdString((root / "run").string())));
    QDir().mkpath(QString::fromStdString((root / "run").string()));
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path program = MakeInstanceFolder(root);
    SetProgramInvocation(program.string(), {});

    std::vector<double> times;
    double largestRss = 0, largestPss = 0;
    std::size_t instances = 0, leftBehind = 0;
    std::string failure;
    {
        TServerTerminal terminal(root);
        const int port = terminal.ServeHandhelds();
        if (port == 0)
            failure = "the server terminal did not start its handheld server\n";
        // The instances join the terminal network where this terminal listens.
        qputenv("ZENTOVA_TERMINAL_PORT", QByteArray::number(terminal.Main().Network().Sync().ServerPort()));

        for (auto _ : state) {
            if (port == 0)
                break;
            std::vector<std::unique_ptr<THandheld>> handhelds;
            for (int number = 0; number < kHandhelds; ++number)
                handhelds.push_back(std::make_unique<THandheld>(port, number));
            std::latch warm(kHandhelds);
            std::atomic<int> finished = 0;
            std::mutex failureLock;
            std::vector<std::thread> threads;
            const auto begin = Clock::now();
            for (auto& handheld : handhelds) {
                threads.emplace_back([&, phone = handheld.get()] {
                    bool warmed = false;
                    try {
                        phone->Arrive();
                        phone->Round();
                        warmed = true;
                        warm.arrive_and_wait();
                        phone->StartTiming();
                        for (int round = 0; round < kTimedRounds; ++round)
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
            TServerTerminal::WaitUntil([&] { return finished == kHandhelds; }, 600000);
            for (std::thread& thread : threads)
                thread.join();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
            for (const auto& handheld : handhelds)
                times.insert(times.end(), handheld->Times().begin(), handheld->Times().end());
        }
        for (const pid_t process : ProcessesOf(program)) {
            const std::string proc = "/proc/" + std::to_string(process);
            largestRss = std::max(largestRss, ProcMegabytes(proc + "/status", "VmRSS:"));
            largestPss = std::max(largestPss, ProcMegabytes(proc + "/smaps_rollup", "Pss:"));
            ++instances;
        }
        terminal.EndServing();
        TServerTerminal::WaitUntil([&] { return ProcessesOf(program).empty(); }, 30000);
        // None may outlive the server screen; any that did is ended here and counted.
        for (const pid_t process : ProcessesOf(program)) {
            ::kill(process, SIGKILL);
            ++leftBehind;
        }
    }
    fs::remove_all(root);
    if (!failure.empty())
        std::fprintf(stderr, "%s", failure.c_str());
    if (!failure.empty() || leftBehind != 0) {
        const std::string reason =
            leftBehind ? std::to_string(leftBehind) + " instances outlived the server screen" : failure.substr(0, failure.find('\n'));
        state.SkipWithError(reason.c_str());
        return;
    }
    const double p50 = Percentile(times, 0.5), p95 = Percentile(times, 0.95);
    state.counters["pages"] = static_cast<double>(times.size());
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = p95;
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["rss_max_mb"] = largestRss;
    state.counters["pss_max_mb"] = largestPss;
    const bool pagesWithin = p50 < kTargetP50Ms && p95 < kTargetP95Ms && !times.empty();
    const bool memoryWithin = largestRss < kTargetInstanceMb && instances == kHandhelds;
    state.SetLabel(std::string(pagesWithin ? "pages within targets" : "pages OVER target") + ", " +
                   (memoryWithin ? "memory within target" : "memory OVER target"));
    std::printf("handheld pages: %zu pages from %d handhelds, p50 %.1f ms, p95 %.1f ms (targets: p50 < %.0f ms, "
                "p95 < %.0f ms); %zu instances, largest VmRSS %.1f MB, PSS %.1f MB (target: < %.0f MB)\n",
                times.size(), kHandhelds, p50, p95, kTargetP50Ms, kTargetP95Ms, instances, largestRss, largestPss,
                kTargetInstanceMb);
}
BENCHMARK(BM_HandheldPages)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const zentova::bench::TOffscreenScreen screen;
    QApplication application(argc, argv);
    return zentova::bench::RunBenchmarks(argc, argv);
}
