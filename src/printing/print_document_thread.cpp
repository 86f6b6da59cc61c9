// The print worker.
#include "printing/print_document_thread.h"

#include "common/implicit_sync.h"
#include "common/soft_error.h"

namespace zentova {

TPrintDocumentThread::TPrintDocumentThread(std::shared_ptr<const TPrintSystem> system, TPrintRequest request)
    : m_system(std::move(system)), m_request(std::move(request))
{
    SetFreeOnTerminate(true);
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
    std::unique_ptr<TPrintJob> job;
    if (!request.printerName.empty())
        ImplicitSynchronize("", [&] { attempt([&] { job = ComposeDocument(*m_system, request); }); }, this);
    if (job)
        attempt([&] { job->Submit(); });
    if (!failure.empty())
        ReportSoftError(failure);
}

} // namespace zentova
