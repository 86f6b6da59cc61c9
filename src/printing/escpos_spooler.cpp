// The ESC/POS job queues and their workers.
#include "printing/escpos_spooler.h"

#include "common/exception.h"
#include "common/soft_error.h"
#include "common/text_utils.h"
#include "printing/escpos_commands.h"
#include "store/damaged_file.h"
#include "store/file_channel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <list>
#include <optional>
#include <utility>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace {

using TClock = std::chrono::steady_clock;

// A spool file: this line, the printer's name, the title, each ended by a line feed, then the
// bytes.
constexpr const char* kSpoolMark = "Zentova ESC/POS job 1";
constexpr const char* kSpoolExtension = ".job";

// Padded to 20 digits, the width of the largest uint64, so the names sort in the same order as the
// numbers: 42 becomes "00000000000000000042.job".
std::string SpoolFileName(std::uint64_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "%020llu", static_cast<unsigned long long>(number));
    return name + std::string(kSpoolExtension);
}

// The job numbers in the folder, oldest first.
std::vector<std::uint64_t> SpooledJobs(const std::string& folder)
{
    std::vector<std::uint64_t> numbers;
    std::error_code error;
    // With an error code, a folder that cannot be opened gives no jobs instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Keeps only 20 digits followed by ".job": the first non-digit must be at index 20.
        // "7.job" and leftover temporaries are ignored.
        if (name.size() != 20 + std::strlen(kSpoolExtension) || !name.ends_with(kSpoolExtension) ||
            name.find_first_not_of("0123456789") != 20)
            continue;
        numbers.push_back(std::stoull(name.substr(0, 20)));
    }
    // Numbers are handed out in rising order, so sorting them restores the order in which jobs
    // were queued.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::string NotAnsweringText(const std::string& printerName, const std::string& reason, std::size_t waiting)
{
    return "The printer " + printerName + " is not printing (" + reason + "). " + std::to_string(waiting) +
           (waiting == 1 ? " print is" : " prints are") +
           " kept and will print in order when the printer is back. Check that it is on, has paper and is "
           "connected.";
}

std::string RefusedText(const std::string& printerName, const std::string& title)
{
    return "The printer " + printerName + " has too many prints waiting: " + title +
           " is not kept. Check the printer and print it again.";
}

std::string CutShortText(const std::string& printerName, const std::string& title, const std::string& reason)
{
    return "The print " + title + " on the printer " + printerName + " was cut off part way (" + reason +
           "). It prints again in full when the printer takes it, so its first part may print twice.";
}

// Why a pulse was dropped that never had a failure of its own.
constexpr const char* kStillOnTheirWay = "the prints before it were still on their way";

// The window is rounded up to whole seconds: 1500 ms plus 999 is 2499 ms, which gives "2 seconds";
// 1000 ms gives "1 second".
std::string DrawerText(const std::string& printerName, std::chrono::milliseconds window, const std::string& reason)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(window + std::chrono::milliseconds(999));
    return "The cash drawer did not open. The printer " + printerName + " did not take its pulse within " +
           std::to_string(seconds.count()) + (seconds.count() == 1 ? " second" : " seconds") +
           " of the payment (" + reason + "). Open the drawer with its key, or with Open Drawer once the printer "
           "is back.";
}

std::string DrawerCutShortText(const std::string& printerName, const std::string& reason)
{
    return "The cash drawer may not have opened. The printer " + printerName +
           " stopped answering as it was sent the pulse (" + reason + "). Check the drawer.";
}

// The copy points at the worker's own flag, so the worker's destructor can cut every wait short.
TEscPosTimeouts CancelledBy(TEscPosTimeouts timeouts, const std::atomic<bool>& cancel)
{
    timeouts.cancel = &cancel;
    return timeouts;
}

} // namespace

// One job of a printer's queue. Outside the unnamed namespace: the worker class holds them.
struct TEscPosJob {
    std::string title{};
    std::string bytes{};
    // Where the job is kept until printed; empty without a spool folder.
    std::string file{};
    // A drawer pulse: dropped once this has passed.
    std::optional<std::chrono::steady_clock::time_point> expires{};
    // The staff were told that it was cut off part way.
    bool toldCutShort = false;
};

// One per printer name, with a thread of its own; the queue, byte count, status and flags are all
// guarded by m_guard. The head job is sent with the lock released.
class TEscPosSpooler::TWorker {
public:
    // m_rawQueue and m_limits refer to the spooler's members, so the spooler must outlive its
    // workers. The thread is started last, after every member it reads.
    TWorker(const TEscPosPrinter& printer, const TEscPosRawQueueSend& rawQueue, const TEscPosSpoolLimits& limits)
        : m_printer(printer), m_rawQueue(rawQueue), m_limits(limits), m_timeouts(CancelledBy(limits.timeouts, m_cancel)),
          m_thread([this] { Run(); })
    {
    }
    // The flags are set under the lock so that Run's wait predicate cannot miss them. m_cancel
    // ends network waits early. A raw queue send takes no timeouts, so join waits for it to
    // return.
    ~TWorker()
    {
        {
            std::lock_guard lock(m_guard);
            m_stop = true;
            m_cancel = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // The printer entry is refreshed on every call, so a changed address applies from the next
    // send. The job is moved only when taken, which leaves job.title readable for the refusal
    // text.
    bool Queue(const TEscPosPrinter& printer, TEscPosJob job)
    {
        bool refused = false;
        {
            std::lock_guard lock(m_guard);
            m_printer = printer;
            // Refused when the count is at maxJobs or the bytes would pass maxBytes: with maxBytes
            // 1000 and 900 bytes waiting, a job of 200 bytes is refused.
            refused = m_jobs.size() >= m_limits.maxJobs || m_bytes + job.bytes.size() > m_limits.maxBytes;
            if (!refused) {
                m_bytes += job.bytes.size();
                m_jobs.push_back(std::move(job));
            }
        }
        // Every refusal is named: each is a print the staff must make again.
        if (refused)
            ReportSoftError(RefusedText(printer.name, job.title));
        m_wake.notify_all();
        return !refused;
    }

    // The status is read only once the queue is empty: while jobs wait, the flag stays set.
    void RequestStatus(const TEscPosPrinter& printer)
    {
        {
            std::lock_guard lock(m_guard);
            m_printer = printer;
            m_statusWanted = true;
        }
        m_wake.notify_all();
    }

    std::string Status() const
    {
        std::lock_guard lock(m_guard);
        return m_status;
    }

    std::size_t Waiting() const
    {
        std::lock_guard lock(m_guard);
        return m_jobs.size();
    }

    // The earliest end of a pulse's window, if a pulse waits.
    std::optional<TClock::time_point> NextExpiry() const
    {
        std::lock_guard lock(m_guard);
        std::optional<TClock::time_point> next;
        for (const auto& job : m_jobs)
            if (job.expires && (!next || *job.expires < *next))
                next = job.expires;
        return next;
    }

    // Takes the pulses whose window has passed out of the queue, but not one being sent (its
    // send ends with its window); the texts to tell.
    std::vector<std::string> DropExpired(TClock::time_point now)
    {
        std::vector<std::string> texts;
        std::lock_guard lock(m_guard);
        for (auto job = m_jobs.begin(); job != m_jobs.end();) {
            // While the head is being sent, Run holds an iterator to it without the lock, and
            // erasing it would leave that iterator dangling.
            const bool sending = m_sending && job == m_jobs.begin();
            if (!sending && job->expires && *job->expires <= now) {
                texts.push_back(DrawerText(m_printer.name, m_limits.drawerWindow,
                                           m_lastFailure.empty() ? kStillOnTheirWay : m_lastFailure));
                // m_bytes must stay the sum of the queued bytes, or Queue's byte limit drifts.
                m_bytes -= job->bytes.size();
                job = m_jobs.erase(job);
            } else {
                ++job;
            }
        }
        return texts;
    }

private:
    void Run()
    {
        // The wait after each failed print starts at firstRetry and doubles up to lastRetry; with
        // 1 s and 8 s the waits are 1, 2, 4, 8, 8 seconds. A job that goes through resets it.
        auto retry = m_limits.firstRetry;
        std::unique_lock lock(m_guard);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty() || m_statusWanted; });
            if (m_stop)
                return;
            // A copy taken under the lock, so one send uses a single entry even if Queue changes
            // m_printer meanwhile.
            const TEscPosPrinter printer = m_printer;
            if (m_statusWanted && m_jobs.empty()) {
                m_statusWanted = false;
                lock.unlock();
                const std::string status = ReadStatus(printer);
                lock.lock();
                m_status = status;
                continue;
            }
            // The job stays at the head of the queue while it is sent (a list keeps it in place
            // while others come and go): it leaves only once the printer has taken it.
            const auto job = m_jobs.begin();
            // A pulse whose window has passed is dropped before it is sent, never sent late.
            if (job->expires && TClock::now() >= *job->expires) {
                Drop(lock, job,
                     DrawerText(printer.name, m_limits.drawerWindow,
                                m_lastFailure.empty() ? kStillOnTheirWay : m_lastFailure));
                continue;
            }
            // Set before the lock is released, so DropExpired leaves this head job alone.
            m_sending = true;
            lock.unlock();
            std::string failure;
            bool cutShort = false;
            try {
                Send(printer, *job);
            } catch (const EscPosCutShortException& error) {
                failure = error.what();
                cutShort = true;
            } catch (const std::exception& error) {
                failure = error.what();
            }
            lock.lock();
            m_sending = false;
            // The file is removed before the job leaves the queue, so a restart cannot print it
            // twice. m_told is reset so that the next outage is reported again.
            if (failure.empty()) {
                // The printer has it: a start after this must not print it again.
                if (!job->file.empty())
                    ::unlink(job->file.c_str());
                m_bytes -= job->bytes.size();
                m_jobs.erase(job);
                m_told = false;
                m_lastFailure.clear();
                retry = m_limits.firstRetry;
                continue;
            }
            // Cut short by the stop: nothing to tell.
            if (m_stop)
                return;
            m_status = "Not answering";
            m_lastFailure = failure;
            // Pulses keep their own timing: the wait is not doubled, and retries go on until the
            // window ends, when the check above or the watcher drops the pulse.
            if (job->expires) {
                // A pulse the printer may have taken is never sent twice.
                if (cutShort)
                    Drop(lock, job, DrawerCutShortText(printer.name, failure));
                else {
                    // A copy: the pulse may be dropped by the watcher while this waits, and
                    // std::min would hand back a reference into it.
                    const TClock::time_point until = std::min(TClock::now() + retry, *job->expires);
                    // The predicate checks only m_stop, so new jobs do not end this wait early.
                    m_wake.wait_until(lock, until, [&] { return m_stop; });
                }
                continue;
            }
            // Told once per job; the job stays at the head and is sent again in full.
            if (cutShort && !job->toldCutShort) {
                job->toldCutShort = true;
                Tell(lock, CutShortText(printer.name, job->title, failure));
            }
            // One "not answering" alert per outage, however many retries follow.
            if (!m_told) {
                m_told = true;
                Tell(lock, NotAnsweringText(printer.name, failure, m_jobs.size()));
            }
            m_wake.wait_for(lock, retry, [&] { return m_stop; });
            retry = std::min(retry * 2, m_limits.lastRetry);
        }
    }

    // The report is made with the worker's lock released, so Queue, Status and the watcher are not
    // held up while it runs.
    void Tell(std::unique_lock<std::mutex>& lock, const std::string& text)
    {
        lock.unlock();
        ReportSoftError(text);
        lock.lock();
    }

    // The iterator is invalid after this call; callers use it only while the head is not being
    // sent.
    void Drop(std::unique_lock<std::mutex>& lock, std::list<TEscPosJob>::iterator job, const std::string& text)
    {
        m_bytes -= job->bytes.size();
        m_jobs.erase(job);
        Tell(lock, text);
    }

    // Raw queue jobs go through the supplied function, without timeouts or cancel; other jobs go
    // through the link functions with the cancellable timeouts.
    void Send(const TEscPosPrinter& printer, const TEscPosJob& job) const
    {
        if (printer.connection == TEscPosConnection::RawQueue) {
            if (!m_rawQueue)
                throw DocumentException("no printing system for raw print queues");
            m_rawQueue(printer.address, job.title, job.bytes);
            return;
        }
        // A pulse's own expiry is its deadline, so its send cannot outlast its window.
        if (job.expires)
            SendEscPosPulse(printer, job.bytes, m_timeouts, *job.expires);
        else
            SendEscPosBytes(printer, job.bytes, m_timeouts);
    }

    std::string ReadStatus(const TEscPosPrinter& printer) const
    {
        // A raw queue gives no way to read the printer's status back.
        if (printer.connection == TEscPosConnection::RawQueue)
            return kEscPosStatusThroughQueue;
        return EscPosStatusText(QueryEscPos(printer, EscPosStatusRequest(), kEscPosStatusReplyBytes, m_timeouts));
    }

    mutable std::mutex m_guard;
    std::condition_variable m_wake;
    TEscPosPrinter m_printer;
    // This and m_limits refer to members of the owning spooler.
    const TEscPosRawQueueSend& m_rawQueue;
    const TEscPosSpoolLimits& m_limits;
    // The limits' times, cut short when the worker stops.
    std::atomic<bool> m_cancel{false};
    TEscPosTimeouts m_timeouts;
    std::list<TEscPosJob> m_jobs;
    // The sum of the byte sizes of the queued jobs; kept in step by every erase.
    std::size_t m_bytes = 0;
    // The head job is with the printer.
    bool m_sending = false;
    bool m_statusWanted = false;
    // Set after the first failure of an outage; cleared when a job goes through.
    bool m_told = false;
    bool m_stop = false;
    // Why the last attempt failed; empty once a job went through.
    std::string m_lastFailure;
    std::string m_status = kEscPosStatusUnknown;
    // Last: it starts once everything above is ready.
    std::thread m_thread;
};

// No threads start here: each worker starts with its printer's first job or status request, and
// the watcher with the first pulse.
TEscPosSpooler::TEscPosSpooler(TEscPosRawQueueSend rawQueue, TEscPosSpoolLimits limits)
    : m_rawQueue(std::move(rawQueue)), m_limits(limits)
{
}

// The watcher is stopped first, because it walks m_workers. Clearing the map then destroys each
// worker, which stops and joins its thread.
TEscPosSpooler::~TEscPosSpooler()
{
    {
        std::lock_guard lock(m_guard);
        m_stopping = true;
    }
    m_watchWake.notify_all();
    if (m_watch.joinable())
        m_watch.join();
    std::lock_guard lock(m_guard);
    m_workers.clear();
}

// Drops expired pulses from every worker and reports them with the lock released. It then rescans
// at once, since time has passed, and otherwise sleeps until the earliest expiry or a notify.
void TEscPosSpooler::WatchPulses()
{
    std::unique_lock lock(m_guard);
    while (!m_stopping) {
        const auto now = TClock::now();
        std::vector<std::string> texts;
        std::optional<TClock::time_point> next;
        for (const auto& [name, worker] : m_workers) {
            for (auto& text : worker->DropExpired(now))
                texts.push_back(std::move(text));
            const auto expiry = worker->NextExpiry();
            if (expiry && (!next || *expiry < *next))
                next = expiry;
        }
        if (!texts.empty()) {
            lock.unlock();
            for (const auto& text : texts)
                ReportSoftError(text);
            lock.lock();
            continue;
        }
        // With no pulse waiting, only a new pulse or the destructor wakes it; a spurious wake just
        // rescans.
        if (next)
            m_watchWake.wait_until(lock, *next);
        else
            m_watchWake.wait(lock);
    }
}

// Keyed by the lower-cased name, so "Kitchen" and "kitchen" share one worker. The pointer is used
// after the lock is released.
TEscPosSpooler::TWorker* TEscPosSpooler::WorkerFor(const TEscPosPrinter& printer)
{
    std::lock_guard lock(m_guard);
    auto& worker = m_workers[LowerCase(printer.name)];
    if (!worker)
        worker = std::make_unique<TWorker>(printer, m_rawQueue, m_limits);
    return worker.get();
}

// A printer that was never used has no worker, so Status gives unknown and Waiting gives 0.
TEscPosSpooler::TWorker* TEscPosSpooler::FindWorker(const std::string& printerName) const
{
    std::lock_guard lock(m_guard);
    const auto found = m_workers.find(LowerCase(printerName));
    return found == m_workers.end() ? nullptr : found->second.get();
}

// lstat does not follow links, so a symbolic link is refused even if it points at a folder. A
// missing path is created with mkdir, where the umask applies, and a failed mkdir is refused.
void TEscPosSpooler::SetSpoolFolder(const std::string& folder)
{
    struct stat entry {};
    if (::lstat(folder.c_str(), &entry) == 0 ? !S_ISDIR(entry.st_mode) : ::mkdir(folder.c_str(), 0777) != 0)
        throw EInOutError("The ESC/POS print spool \"" + folder + "\" is not a folder of its own.");
    m_spoolFolder = folder.ends_with('/') ? folder : folder + "/";
    // A job file a kill cut off while it was written is its temporary, never a job.
    RemoveLeftoverSaves(m_spoolFolder);
    const auto jobs = SpooledJobs(m_spoolFolder);
    // Continues after the highest number found: with jobs 3 and 7 on disk, the next job is 8.
    m_nextJob = jobs.empty() ? 1 : jobs.back() + 1;
}

// Jobs are restored oldest first, so each printer's queue keeps its original order.
void TEscPosSpooler::RestoreSpool(const TFindPrinter& find)
{
    if (m_spoolFolder.empty())
        return;
    for (const std::uint64_t number : SpooledJobs(m_spoolFolder)) {
        const std::string path = m_spoolFolder + SpoolFileName(number);
        std::string bytes;
        {
            TFileChannel file;
            // A file that vanished leaves `bytes` empty, and it is reported below as unreadable.
            if (file.OpenReadIfExists(path)) {
                bytes.resize(static_cast<std::size_t>(file.FileSize()));
                file.Read(bytes.data(), bytes.size());
            }
        }
        // For "Zentova ESC/POS job 1\nKitchen\nTable 4\n<bytes>", the name ends at the second line
        // feed and the title at the third.
        const std::size_t nameEnd = bytes.find('\n', std::strlen(kSpoolMark) + 1);
        const std::size_t titleEnd = nameEnd == std::string::npos ? nameEnd : bytes.find('\n', nameEnd + 1);
        if (!bytes.starts_with(std::string(kSpoolMark) + "\n") || titleEnd == std::string::npos) {
            TellDamage("The print job \"" + path + "\" does not read and is not printed; it is left where it is.");
            continue;
        }
        const std::size_t nameStart = std::strlen(kSpoolMark) + 1;
        const std::string name = bytes.substr(nameStart, nameEnd - nameStart);
        const std::string title = bytes.substr(nameEnd + 1, titleEnd - nameEnd - 1);
        // The name is looked up as written; if no printer has it, the file is left where it is.
        const TEscPosPrinter* printer = find(name);
        if (!printer) {
            TellDamage("The print job \"" + path + "\" is for the printer " + name +
                       ", which is no longer set up; it is left where it is.");
            continue;
        }
        // The existing path is kept with the job, so a print that goes through removes its file,
        // and a refused one is unlinked.
        QueueKept(*printer, title, bytes.substr(titleEnd + 1), path);
    }
}

bool TEscPosSpooler::Queue(const TEscPosPrinter& printer, const std::string& title, std::string bytes)
{
    std::string file;
    if (!m_spoolFolder.empty()) {
        // The number is used up even when writing fails, so a number is never reused within one
        // run.
        file = m_spoolFolder + SpoolFileName(m_nextJob++);
        try {
            // Written beside and renamed into place: a job file is whole or absent.
            TFileChannel channel;
            channel.OpenRewrite(file);
            const std::string head = std::string(kSpoolMark) + "\n" + printer.name + "\n" + title + "\n";
            channel.Write(head.data(), head.size());
            channel.Write(bytes.data(), bytes.size());
            channel.Close();
            // Cleared on success, so a later failure alerts again.
            m_spoolFailing = false;
        } catch (const EInOutError& error) {
            // The print still goes out; only a restart before that would lose it. One alert for
            // the whole time the folder fails, not one per print of every sale.
            file.clear();
            if (!std::exchange(m_spoolFailing, true))
                ReportSoftError("The print " + title + " for the printer " + printer.name +
                                " could not be kept on disk (" + error.what() +
                                "). It and the prints after it print as long as the program runs; the next start "
                                "will not have them until the spool folder takes prints again.");
        }
    }
    return QueueKept(printer, title, std::move(bytes), std::move(file));
}

// A pulse is never written to the spool: after a restart it is gone, not sent late.
bool TEscPosSpooler::QueueDrawerPulse(const TEscPosPrinter& printer, std::string pulse)
{
    TEscPosJob job{.title = "Drawer", .bytes = std::move(pulse), .expires = TClock::now() + m_limits.drawerWindow};
    TWorker* worker = WorkerFor(printer);
    {
        std::lock_guard lock(m_guard);
        // The watcher starts with the first pulse, under the lock, so it is started only once.
        if (!m_watch.joinable())
            m_watch = std::thread([this] { WatchPulses(); });
    }
    const bool queued = worker->Queue(printer, std::move(job));
    // Wakes the watcher so that its wait takes in the new pulse's expiry.
    m_watchWake.notify_all();
    return queued;
}

bool TEscPosSpooler::QueueKept(const TEscPosPrinter& printer, const std::string& title, std::string bytes,
                               std::string file)
{
    // The path is copied rather than moved, because it is still needed for the unlink below.
    const bool queued = WorkerFor(printer)->Queue(printer, {.title = title, .bytes = std::move(bytes), .file = file});
    // A job the queue refused is not kept either: the staff were told to print it again.
    if (!queued && !file.empty())
        ::unlink(file.c_str());
    return queued;
}

void TEscPosSpooler::RequestStatus(const TEscPosPrinter& printer)
{
    WorkerFor(printer)->RequestStatus(printer);
}

std::string TEscPosSpooler::Status(const std::string& printerName) const
{
    const TWorker* worker = FindWorker(printerName);
    return worker ? worker->Status() : kEscPosStatusUnknown;
}

std::size_t TEscPosSpooler::Waiting(const std::string& printerName) const
{
    const TWorker* worker = FindWorker(printerName);
    return worker ? worker->Waiting() : 0;
}

// Polls every 5 ms. A job stays in its queue while it is sent, so idle means that every printer
// has taken every job; with no workers it is true at once.
bool TEscPosSpooler::WaitIdle(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool idle = true;
        {
            std::lock_guard lock(m_guard);
            for (const auto& [name, worker] : m_workers)
                idle = idle && worker->Waiting() == 0;
        }
        if (idle)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace zentova
