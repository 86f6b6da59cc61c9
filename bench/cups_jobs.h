// What the benchmarks that print on the CUPS-PDF test queues share: a print system that tells
// when CUPS accepted each job, the check that a queue is installed, the median of a run and its
// report against a target, and
// the clean-up of the PDFs the jobs leave in the user's PDF folder.
#pragma once

#include "printing/ui/document.h"

#include <benchmark/benchmark.h>

#include <cups/cups.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentova::bench {

using Clock = std::chrono::steady_clock;

// The CUPS print system, telling when each job was accepted and how long a print took from
// opening its printer to its page drawn (on the print worker, with the layout handed to the main
// thread between).
class TTimedPrintSystem : public TCupsPrintSystem {
public:
    using TStamp = std::atomic<Clock::rep>;

    Clock::rep AcceptedAt() const { return m_acceptedAt->load(); }
    double StepMs() const { return m_stepMs->load(); }
    void Reset() { *m_acceptedAt = 0; }

    std::unique_ptr<TPrintDevice> OpenPrinter(const std::string& printerName) const override
    {
        return std::make_unique<TTimedDevice>(m_acceptedAt, m_stepMs, printerName);
    }

private:
    class TTimedJob : public TPrintJob {
    public:
        TTimedJob(std::shared_ptr<TStamp> acceptedAt, std::unique_ptr<TPrintJob> job)
            : m_acceptedAt(std::move(acceptedAt)), m_job(std::move(job))
        {
        }
        void Submit() override
        {
            m_job->Submit();
            *m_acceptedAt = Clock::now().time_since_epoch().count();
        }

    private:
        std::shared_ptr<TStamp> m_acceptedAt;
        std::unique_ptr<TPrintJob> m_job;
    };

    // A base that is built before the document opens its printer.
    struct TOpeningTime {
        Clock::time_point openedAt = Clock::now();
    };

    class TTimedDevice : private TOpeningTime, public TDocument {
    public:
        TTimedDevice(std::shared_ptr<TStamp> acceptedAt, std::shared_ptr<std::atomic<double>> stepMs,
                     const std::string& name)
            : TDocument(name), m_acceptedAt(std::move(acceptedAt)), m_stepMs(std::move(stepMs))
        {
        }
        std::unique_ptr<TPrintJob> Compose(const QImage& picture) override
        {
            auto job = std::make_unique<TTimedJob>(m_acceptedAt, TDocument::Compose(picture));
            *m_stepMs = std::chrono::duration<double, std::milli>(Clock::now() - openedAt).count();
            return job;
        }

    private:
        std::shared_ptr<TStamp> m_acceptedAt;
        std::shared_ptr<std::atomic<double>> m_stepMs;
    };

    std::shared_ptr<TStamp> m_acceptedAt = std::make_shared<TStamp>(0);
    std::shared_ptr<std::atomic<double>> m_stepMs = std::make_shared<std::atomic<double>>(0);
};

inline bool QueuesInstalled(std::initializer_list<const char*> queues)
{
    const auto printers = ThreadSafeAvailablePrinters();
    return std::all_of(queues.begin(), queues.end(), [&printers](const char* queue) {
        return std::find(printers.begin(), printers.end(), queue) != printers.end();
    });
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline double Maximum(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

inline double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The median and the longest of a run against the target the median is held to.
inline void ReportMedian(benchmark::State& state, const std::vector<double>& times, double targetMs)
{
    state.counters["median_ms"] = Median(times);
    state.counters["max_ms"] = Maximum(times);
    state.counters["target_ms"] = targetMs;
    state.SetLabel(Median(times) < targetMs ? "median within target" : "median OVER target");
}

// Removes the PDFs whose names start with one of `prefixes` once CUPS-PDF has written them,
// waiting a bounded time for the queue's last jobs.
inline void RemoveBenchmarkPdfs(const char* queue, const std::vector<std::string>& prefixes)
{
    const passwd* user = ::getpwuid(::geteuid());
    const std::filesystem::path folder = std::filesystem::path(user && user->pw_dir ? user->pw_dir : "/root") / "PDF";
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    while (true) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (std::any_of(prefixes.begin(), prefixes.end(),
                            [&name](const std::string& prefix) { return name.rfind(prefix, 0) == 0; }))
                std::filesystem::remove(entry.path(), error);
        }
        // CUPS-PDF works the queue in order; a job still pending leaves a file behind later.
        cups_job_t* jobs = nullptr;
        const int pending = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(pending, jobs);
        if (pending <= 0 || Clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

} // namespace zentova::bench
