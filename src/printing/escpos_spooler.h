// The queue of jobs for the ESC/POS printers: one worker thread per printer sends that
// printer's jobs in order. A job leaves its queue only once the printer has taken all of it;
// while the printer is off or unreachable the job is kept and tried again, later and later, and
// the staff are told once (as a soft error) until it prints again. A job cut off part way is
// named to the staff, since sending it again may print part of it twice. The caller never
// waits. With a spool folder every document is also kept there as a file from its queuing until
// the printer has it, so that the next start prints what an ended program still held. A drawer
// pulse lives only for a few seconds after its payment: one the printer has not taken by then
// is dropped and the staff told, so that the drawer never opens later with nobody there.
#pragma once

#include "printing/escpos_link.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zentova {

struct TEscPosSpoolLimits {
    TEscPosTimeouts timeouts;
    // The wait after the first failure; it doubles up to the last.
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds lastRetry{8000};
    // How long after its queuing a drawer pulse may still open the drawer.
    std::chrono::milliseconds drawerWindow{5000};
    // What one printer may hold waiting; a job beyond it is refused and the staff told.
    std::size_t maxJobs = 500;
    std::size_t maxBytes = std::size_t{64} << 20;
};

// The status of a printer that has not been asked yet.
inline constexpr const char* kEscPosStatusUnknown = "Not asked yet";
// A raw print queue gives no real-time status.
inline constexpr const char* kEscPosStatusThroughQueue = "Not known through a print queue";

class TEscPosSpooler {
public:
    explicit TEscPosSpooler(TEscPosRawQueueSend rawQueue = {}, TEscPosSpoolLimits limits = {});
    // Stops the workers once their current attempt is over; jobs still waiting are dropped
    // (WaitIdle first to give them their chance).
    ~TEscPosSpooler();
    TEscPosSpooler(const TEscPosSpooler&) = delete;
    TEscPosSpooler& operator=(const TEscPosSpooler&) = delete;

    // Keeps the jobs queued from now on in the folder (created when missing; a link there is
    // refused) as well. Main thread, before anything is queued.
    void SetSpoolFolder(const std::string& folder);
    // Queues the jobs a previous run left in the spool folder, oldest first, on the printers
    // `find` knows by name. A file that does not read, or names a printer that is gone, is left
    // where it is and told to the staff. Main thread.
    using TFindPrinter = std::function<const TEscPosPrinter*(const std::string& name)>;
    void RestoreSpool(const TFindPrinter& find);

    // Queues the document behind the printer's others and returns at once; false when the
    // printer's queue is full (the staff are told, naming the document). The printer's settings
    // as given here are used from its next attempt on. With a spool folder the document is first
    // written there (main thread; a folder that cannot take it is told once until it takes one
    // again).
    bool Queue(const TEscPosPrinter& printer, const std::string& title, std::string bytes);
    // Queues the drawer's pulse behind the printer's jobs; never written to the spool folder (a
    // later start must not open the drawer). Not taken within the drawer window, it is dropped
    // and the staff read "The cash drawer did not open". False when the queue is full.
    bool QueueDrawerPulse(const TEscPosPrinter& printer, std::string pulse);
    // Asks the printer for its real-time status in the background, between jobs.
    void RequestStatus(const TEscPosPrinter& printer);
    // The last status read: kEscPosStatusUnknown, "Not answering", or EscPosStatusText's.
    std::string Status(const std::string& printerName) const;
    // Jobs of the printer not yet taken by it.
    std::size_t Waiting(const std::string& printerName) const;
    // Waits until every queue is empty or the time has passed; true when all are empty.
    bool WaitIdle(std::chrono::milliseconds limit) const;

private:
    class TWorker;
    TWorker* WorkerFor(const TEscPosPrinter& printer);
    TWorker* FindWorker(const std::string& printerName) const;
    bool QueueKept(const TEscPosPrinter& printer, const std::string& title, std::string bytes, std::string file);
    // Drops the pulses past their window that wait behind a job being sent, until the spooler
    // goes: the worker itself drops the pulse at its head.
    void WatchPulses();

    TEscPosRawQueueSend m_rawQueue;
    TEscPosSpoolLimits m_limits;
    std::string m_spoolFolder;
    std::uint64_t m_nextJob = 1;
    // A spool folder that could not take a document is told once until it takes one again.
    bool m_spoolFailing = false;
    mutable std::mutex m_guard;
    // By lower-case printer name.
    std::map<std::string, std::unique_ptr<TWorker>> m_workers;
    std::condition_variable m_watchWake;
    bool m_stopping = false;
    // Started with the first pulse.
    std::thread m_watch;
};

} // namespace zentova
