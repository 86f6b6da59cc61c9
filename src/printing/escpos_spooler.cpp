// The ESC/POS job queues and their workers.
#include "printing/escpos_spooler.h"

#include "common/soft_error.h"
#include "common/text_utils.h"
#include "printing/escpos_commands.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

namespace zentova {

namespace {

struct TEscPosJob {
    std::string title;
    std::string bytes;
};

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

    bool Queue(const TEscPosPrinter& printer, const std::string& title, std::string bytes)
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
                m_jobs.push_back({title, std::move(bytes)});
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
                m_bytes -= job.bytes.size();
                m_jobs.pop_front();
                m_told = m_toldRefusal = false;
                retry = m_limits.firstRetry;
                continue;
            }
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

bool TEscPosSpooler::Queue(const TEscPosPrinter& printer, const std::string& title, std::string bytes)
{
    return WorkerFor(printer)->Queue(printer, title, std::move(bytes));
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
