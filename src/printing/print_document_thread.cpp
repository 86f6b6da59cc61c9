// The print worker.
#include "printing/print_document_thread.h"

#include "common/implicit_sync.h"
#include "common/soft_error.h"

#include <atomic>

namespace zentova {
namespace {

std::atomic<int> g_workersRunning{0};

} // namespace

TPrintDocumentThread::TPrintDocumentThread(std::shared_ptr<const TPrintSystem> system, TPrintRequest request)
    : m_system(std::move(system)), m_request(std::move(request))
{
    SetFreeOnTerminate(true);
    ++g_workersRunning;
}

// Freed by its own thread once the body is done.
TPrintDocumentThread::~TPrintDocumentThread() { --g_workersRunning; }

int PrintWorkersRunning() { return g_workersRunning.load(); }

bool WaitForPrintWorkers(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (PrintWorkersRunning() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ModalWaitStep();
    }
    return true;
}

void TPrintDocumentThread::ExecuteX()
{
    std::string failure;
    // Every error is caught where it happens, so that the warning names the printing system's own
    // error class rather than the hand-over's.
    const auto attempt = [&](const auto& step) {
        try {
            step();
        } catch (const std::exception& error) {
            failure = PrintingFailedText(m_request.printerName, error);
        }
    };
    // The installed printers are read here rather than on the main thread: asking the printing
    // system takes a round trip to it.
    TPrintRequest request = m_request;
    attempt([&] { request.printerName = InstalledPrinterName(*m_system, m_request.printerName); });
    // Opening the printer reads its settings from the printing system, and drawing the page
    // writes a whole document: both here, so that the main thread's part is the layout alone.
    std::unique_ptr<TPrintDevice> document;
    if (!request.printerName.empty() && !m_system->Closed())
        attempt([&] { document = m_system->OpenPrinter(request.printerName); });
    bool laidOut = false;
    if (document)
        ImplicitSynchronize(
            "",
            [&] {
                attempt([&] {
                    LayOutDocument(*document, request);
                    laidOut = true;
                });
            },
            this);
    if (laidOut && !m_system->Closed())
        attempt([&] { document->Compose(request.picture)->Submit(); });
    if (!failure.empty() && !m_system->Closed())
        ReportSoftError(failure);
}

} // namespace zentova
