// TDocument: a printable page on one of the operating system's printers (CUPS queues), with the
// printer's paper, resolution and printable area as Qt reads them from the queue. The page is
// drawn into a PDF and handed to CUPS as a job named after the document's job name. Also the
// thread-safe list of installed printers, and the print system the printers code is given.
#pragma once

#include "printing/print_device.h"

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class QPrinter;

namespace zentova {

// The installed printers, sorted by AlphaSortList, read from CUPS directly (not through Qt's
// printer objects) so that any thread may call it. Empty when CUPS cannot be reached.
std::vector<std::string> ThreadSafeAvailablePrinters();

// Hands the bytes to the CUPS queue as one job of the format (CUPS_FORMAT_PDF ...) on the paper
// `media` (none: the queue's own); raises DocumentException ("CreateDC Failed: " ...). Any
// thread may call it.
void SubmitCupsJob(const std::string& printerName, const std::string& title, const char* format,
                   const std::string& media, const std::string& bytes);
// The bytes as they are, for a printer that takes its own language (ESC/POS) through a raw queue.
void SendRawQueueJob(const std::string& queue, const std::string& title, const std::string& bytes);

// Whether a print system is closed (the program is ending), shared with the documents it
// opened: their pages are drawn under a shared hold of `drawing`, which the close waits for.
struct TPrintingState {
    std::atomic<bool> closed{false};
    std::shared_mutex drawing;
};

class TDocument : public TPrintDevice {
public:
    // Opens the printer (names compared ignoring case). Raises DocumentException: "Printer " +
    // name + " does not exist." when it is not installed, "OpenPrinter Failed: " or
    // "DocumentProperties Failed: " when its settings cannot be read. Any thread may open one;
    // printers are opened and closed one at a time, since Qt's printer support keeps shared
    // state of its own. A document of a print system draws nothing once that is closed.
    explicit TDocument(const std::string& printerName, std::shared_ptr<TPrintingState> printing = {});
    ~TDocument() override;

    const std::string& PrinterName() const { return m_printerName; }

    int GetPaperSize() const override;
    // Raises "DocumentProperties Failed: " for a number that names no paper the printer takes.
    void SetPaperSize(int paperNumber) override;
    double GetDPCM() const override;
    int GetPixelWidth() const override;
    int GetPixelHeight() const override;
    void SetJobName(const std::string& jobName) override { m_jobName = jobName; }
    const std::string& JobName() const { return m_jobName; }

    std::unique_ptr<TPrintJob> Compose(const QImage& picture) override;

private:
    std::string m_printerName;
    std::string m_jobName;
    std::unique_ptr<QPrinter> m_printer;
    std::shared_ptr<TPrintingState> m_printing;
};

// The printing system of the program: CUPS queues through TDocument. Create it on the main
// thread at start-up.
class TCupsPrintSystem : public TPrintSystem {
public:
    // Loads Qt's printer support now rather than in the middle of the first print. Qt's printer
    // support goes with the application object, so its owner closes printing before that (Close,
    // at the latest this system's end): the printer being opened and the pages being drawn on the
    // print workers are waited for, later documents are refused.
    TCupsPrintSystem();
    ~TCupsPrintSystem() override;
    std::vector<std::string> AvailablePrinters() const override { return ThreadSafeAvailablePrinters(); }
    std::unique_ptr<TPrintDevice> OpenPrinter(const std::string& printerName) const override;
    bool Closed() const override;
    void Close() const override;

private:
    std::shared_ptr<TPrintingState> m_printing;
};

} // namespace zentova
