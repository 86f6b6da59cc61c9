// Soft-error alerts, one at a time.
#include "common/soft_error.h"

#include "common/exception.h"
#include "common/implicit_sync.h"

#include <cstdio>
#include <mutex>

namespace zentova {

namespace {

std::mutex g_alertLock;   // guards the installed alert
std::mutex g_softErrorLock; // held while one soft error is shown
std::function<void(const std::string&)> g_alert;

std::function<void(const std::string&)> InstalledAlert()
{
    std::lock_guard lock(g_alertLock);
    return g_alert;
}

} // namespace

void SetSoftErrorAlert(std::function<void(const std::string& text)> alert)
{
    std::lock_guard lock(g_alertLock);
    g_alert = std::move(alert);
}

TSoftErrorAlertThread::TSoftErrorAlertThread(std::string text) : m_text(std::move(text))
{
    SetFreeOnTerminate(true);
}

void TSoftErrorAlertThread::ExecuteX()
{
    std::lock_guard lock(g_softErrorLock);
    const auto alert = InstalledAlert();
    if (!alert) {
        std::fprintf(stderr, "Warning: %s\n", m_text.c_str());
        return;
    }
    try {
        ImplicitSynchronize("", [&] { alert(m_text); }, this);
    } catch (const Exception& error) {
        // Reported on, it would be one more warning shown the same way (on a full disk, a fade
        // that cannot save its speed would fail every one of them): it stays on standard error.
        std::fprintf(stderr, "Warning: %s\n(not shown: %s)\n", m_text.c_str(), error.what());
    }
}

void ReportSoftError(const std::string& text)
{
    StartThread<TSoftErrorAlertThread>(text);
}

} // namespace zentova
