// Soft errors: a worker that meets an error it can survive (a failed print job) hands the text
// to a short-lived TSoftErrorAlertThread and carries on. That thread has the main thread show
// the text and waits until the user dismissed it; a lock used for nothing else makes the alerts
// appear one at a time. A warning that cannot be shown goes to standard error only.
#pragma once

#include "common/thread_x.h"

#include <functional>
#include <string>

namespace zentova {

// How the main thread shows a soft error (the shell installs the alert window with the title
// "Warning"); with none installed the text goes to standard error.
void SetSoftErrorAlert(std::function<void(const std::string& text)> alert);

class TSoftErrorAlertThread : public TThreadX {
public:
    explicit TSoftErrorAlertThread(std::string text);

protected:
    void ExecuteX() override;

private:
    std::string m_text;
};

// Starts a TSoftErrorAlertThread for the text and returns at once.
void ReportSoftError(const std::string& text);

} // namespace zentova
