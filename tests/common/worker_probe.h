// Test workers: a TThreadX whose body is a function of the test, and a capture of error reports.
#pragma once

#include "common/error_reporter.h"
#include "common/thread_x.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zentova::testing {

class TProbeWorker : public TThreadX {
public:
    explicit TProbeWorker(std::function<void(TProbeWorker&)> body) : m_body(std::move(body)) {}
    ~TProbeWorker() override
    {
        if (m_onFree)
            m_onFree();
    }
    bool CallTermSleep(unsigned milliseconds) { return TermSleep(milliseconds); }
    // Runs when the object is freed, on the thread that frees it.
    std::function<void()> m_onFree;

protected:
    void ExecuteX() override { m_body(*this); }

private:
    std::function<void(TProbeWorker&)> m_body;
};

// Collects what reaches the error reporter while it exists.
class ReportCapture {
public:
    ReportCapture()
    {
        m_previous = SetErrorReporter([this](const std::string& className, const std::string& message) {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(className + ": " + message);
        });
    }
    ~ReportCapture() { SetErrorReporter(m_previous); }
    std::vector<std::string> Reports()
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    TErrorReporter m_previous;
    std::mutex m_mutex;
    std::vector<std::string> m_reports;
};

} // namespace zentova::testing
