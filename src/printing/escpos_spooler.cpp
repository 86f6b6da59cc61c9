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
#include <deque>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace {

struct TEscPosJob {
    std::string title;
    std::string bytes;
    // Where the job is kept until printed; empty without a spool folder.
    std::string file;
};

// A spool file: this line, the printer's name, the title, each ended by a line feed, then the
// bytes.
constexpr const char* kSpoolMark = "Zentova ESC/POS job 1";
constexpr const char* kSpoolExtension = ".job";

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
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 20 + std::strlen(kSpoolExtension) || !name.ends_with(kSpoolExtension) ||
            name.find_first_not_of("0123456789") != 20)
            continue;
        numbers.push_back(std::stoull(name.substr(0, 20)));
    }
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

TEscPosTimeouts CancelledBy(TEscPosTimeouts timeouts, const std::atomic<bool>& cancel)
{
    timeouts.cancel = &cancel;
    return timeouts;
}

} // namespace

class TEscPosSpooler::TWorker {
public:
    TWorker(const TEscPosPrinter& printer, const TEscPosRawQueueSend& rawQueue, const TEscPosSpoolLimits& limits)
        : m_printer(printer), m_rawQueue(rawQueue), m_limits(limits), m_timeouts(CancelledBy(limits.timeouts, m_cancel)),
          m_thread([this] { Run(); })
    {
    }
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

    bool Queue(const TEscPosPrinter& printer, const std::string& title, std::string bytes, std::string file)
    {
        bool refused = false;
        bool tell = false;
        {
            std::lock_guard lock(m_guard);
            m_printer = printer;
            refused = m_jobs.size() >= m_limits.maxJobs || m_bytes + bytes.size() > m_limits.maxBytes;
            if (refused) {
                tell = !m_toldRefusal;
                m_toldRefusal = true;
            } else {
                m_bytes += bytes.size();
                m_jobs.push_back({title, std::move(bytes), std::move(file)});
            }
        }
        if (tell)
            ReportSoftError(RefusedText(printer.name, title));
        m_wake.notify_all();
        return !refused;
    }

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

private:
    void Run()
    {
        auto retry = m_limits.firstRetry;
        std::unique_lock lock(m_guard);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty() || m_statusWanted; });
            if (m_stop)
                return;
            const TEscPosPrinter printer = m_printer;
            if (m_statusWanted && m_jobs.empty()) {
                m_statusWanted = false;
                lock.unlock();
                const std::string status = ReadStatus(printer);
                lock.lock();
                m_status = status;
                continue;
            }
            // The job stays at the head of the queue while it is sent (a reference into a deque
            // survives pushes at the back): it leaves only once the printer has taken it.
            TEscPosJob& job = m_jobs.front();
            lock.unlock();
            std::string failure;
            try {
                Send(printer, job);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            lock.lock();
            if (failure.empty()) {
                // The printer has it: a start after this must not print it again.
                if (!job.file.empty())
                    ::unlink(job.file.c_str());
                m_bytes -= job.bytes.size();
                m_jobs.pop_front();
                m_told = m_toldRefusal = false;
                retry = m_limits.firstRetry;
                continue;
            }
            // Cut short by the stop: nothing to tell.
            if (m_stop)
                return;
            m_status = "Not answering";
            if (!m_told) {
                m_told = true;
                const std::string text = NotAnsweringText(printer.name, failure, m_jobs.size());
                lock.unlock();
                ReportSoftError(text);
                lock.lock();
            }
            m_wake.wait_for(lock, retry, [&] { return m_stop; });
            retry = std::min(retry * 2, m_limits.lastRetry);
        }
    }

    void Send(const TEscPosPrinter& printer, const TEscPosJob& job) const
    {
        if (printer.connection == TEscPosConnection::RawQueue) {
            if (!m_rawQueue)
                throw DocumentException("no printing system for raw print queues");
            m_rawQueue(printer.address, job.title, job.bytes);
            return;
        }
        SendEscPosBytes(printer, job.bytes, m_timeouts);
    }

    std::string ReadStatus(const TEscPosPrinter& printer) const
    {
        if (printer.connection == TEscPosConnection::RawQueue)
            return kEscPosStatusThroughQueue;
        return EscPosStatusText(QueryEscPos(printer, EscPosStatusRequest(), kEscPosStatusReplyBytes, m_timeouts));
    }

    mutable std::mutex m_guard;
    std::condition_variable m_wake;
    TEscPosPrinter m_printer;
    const TEscPosRawQueueSend& m_rawQueue;
    const TEscPosSpoolLimits& m_limits;
    // The limits' times, cut short when the worker stops.
    std::atomic<bool> m_cancel{false};
    TEscPosTimeouts m_timeouts;
    std::deque<TEscPosJob> m_jobs;
    std::size_t m_bytes = 0;
    bool m_statusWanted = false;
    bool m_told = false;
    bool m_toldRefusal = false;
    bool m_stop = false;
    std::string m_status = kEscPosStatusUnknown;
    // Last: it starts once everything above is ready.
    std::thread m_thread;
};

TEscPosSpooler::TEscPosSpooler(TEscPosRawQueueSend rawQueue, TEscPosSpoolLimits limits)
    : m_rawQueue(std::move(rawQueue)), m_limits(limits)
{
}

TEscPosSpooler::~TEscPosSpooler()
{
    std::lock_guard lock(m_guard);
    m_workers.clear();
}

TEscPosSpooler::TWorker* TEscPosSpooler::WorkerFor(const TEscPosPrinter& printer)
{
    std::lock_guard lock(m_guard);
    auto& worker = m_workers[LowerCase(printer.name)];
    if (!worker)
        worker = std::make_unique<TWorker>(printer, m_rawQueue, m_limits);
    return worker.get();
}

TEscPosSpooler::TWorker* TEscPosSpooler::FindWorker(const std::string& printerName) const
{
    std::lock_guard lock(m_guard);
    const auto found = m_workers.find(LowerCase(printerName));
    return found == m_workers.end() ? nullptr : found->second.get();
}

void TEscPosSpooler::SetSpoolFolder(const std::string& folder)
{
    struct stat entry {};
    if (::lstat(folder.c_str(), &entry) == 0 ? !S_ISDIR(entry.st_mode) : ::mkdir(folder.c_str(), 0777) != 0)
        throw EInOutError("The ESC/POS print spool \"" + folder + "\" is not a folder of its own.");
    m_spoolFolder = folder.ends_with('/') ? folder : folder + "/";
    const auto jobs = SpooledJobs(m_spoolFolder);
    m_nextJob = jobs.empty() ? 1 : jobs.back() + 1;
}

void TEscPosSpooler::RestoreSpool(const TFindPrinter& find)
{
    if (m_spoolFolder.empty())
        return;
    for (const std::uint64_t number : SpooledJobs(m_spoolFolder)) {
        const std::string path = m_spoolFolder + SpoolFileName(number);
        std::string bytes;
        {
            TFileChannel file;
            if (file.OpenReadIfExists(path)) {
                bytes.resize(static_cast<std::size_t>(file.FileSize()));
                file.Read(bytes.data(), bytes.size());
            }
        }
        const std::size_t nameEnd = bytes.find('\n', std::strlen(kSpoolMark) + 1);
        const std::size_t titleEnd = nameEnd == std::string::npos ? nameEnd : bytes.find('\n', nameEnd + 1);
        if (!bytes.starts_with(std::string(kSpoolMark) + "\n") || titleEnd == std::string::npos) {
            TellDamage("The print job \"" + path + "\" does not read and is not printed; it is left where it is.");
            continue;
        }
        const std::size_t nameStart = std::strlen(kSpoolMark) + 1;
        const std::string name = bytes.substr(nameStart, nameEnd - nameStart);
        const std::string title = bytes.substr(nameEnd + 1, titleEnd - nameEnd - 1);
        const TEscPosPrinter* printer = find(name);
        if (!printer) {
            TellDamage("The print job \"" + path + "\" is for the printer " + name +
                       ", which is no longer set up; it is left where it is.");
            continue;
        }
        QueueKept(*printer, title, bytes.substr(titleEnd + 1), path);
    }
}

bool TEscPosSpooler::Queue(const TEscPosPrinter& printer, const std::string& title, std::string bytes, TKeep keep)
{
    std::string file;
    if (!m_spoolFolder.empty() && keep == TKeep::Document) {
        file = m_spoolFolder + SpoolFileName(m_nextJob++);
        try {
            TFileChannel channel;
            channel.OpenRewrite(file);
            const std::string head = std::string(kSpoolMark) + "\n" + printer.name + "\n" + title + "\n";
            channel.Write(head.data(), head.size());
            channel.Write(bytes.data(), bytes.size());
            channel.Close();
        } catch (const EInOutError& error) {
            // The print still goes out; only a restart before that would lose it.
            file.clear();
            ReportSoftError("The print " + title + " for the printer " + printer.name +
                            " could not be kept on disk (" + error.what() + "). It prints as long as the program runs.");
        }
    }
    return QueueKept(printer, title, std::move(bytes), std::move(file));
}

bool TEscPosSpooler::QueueKept(const TEscPosPrinter& printer, const std::string& title, std::string bytes,
                               std::string file)
{
    const bool queued = WorkerFor(printer)->Queue(printer, title, std::move(bytes), file);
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
