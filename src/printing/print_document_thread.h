// The worker behind every local print: the document is laid out on the main thread (through the
// hand-over queue, so the choice of paper and place never overlaps other main-thread work);
// opening the printer before, and drawing the page and handing it to the printing system after,
// run on the worker, so that neither a slow print server nor the drawing holds up the screens. A
// failure becomes a soft error; the document is lost and the program goes on.
#pragma once

#include "common/thread_x.h"
#include "printing/print_document.h"

#include <chrono>
#include <memory>

namespace zentova {

class TPrintDocumentThread : public TThreadX {
public:
    // Frees itself when done. The request holds its own copy of the picture.
    TPrintDocumentThread(std::shared_ptr<const TPrintSystem> system, TPrintRequest request);
    ~TPrintDocumentThread() override;

protected:
    void ExecuteX() override;

private:
    std::shared_ptr<const TPrintSystem> m_system;
    TPrintRequest m_request;
};

// How long the program's end waits for the print workers.
inline constexpr std::chrono::seconds kExitPrintWait{10};

// The print workers of this process not yet done.
int PrintWorkersRunning();
// Main thread, before the program ends: a ticket confirmed a moment ago is still on its way to
// the printing system, and ending the process would lose it. Waits, serving the hand-overs that
// composing needs, until no worker is left or `limit` has passed; true when none is left.
bool WaitForPrintWorkers(std::chrono::milliseconds limit);

} // namespace zentova
