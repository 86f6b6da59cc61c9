// Documents on CUPS queues: the printer's settings through Qt PrintSupport, the page as a PDF,
// the job and the list of printers through the CUPS client library (which keeps one connection
// per thread, so workers may use it).
#include "printing/ui/document.h"

#include "printing/paper_size.h"
#include "printing/printer_names.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace zentova {

namespace {

std::string CupsErrorText()
{
    const char* text = cupsLastErrorString();
    return text ? text : "";
}

// The media option CUPS is given for the page, so that the queue prints on the paper the page
// was drawn for.
std::string MediaOption(const QPageSize& pageSize)
{
    if (!pageSize.isValid())
        return {};
    if (pageSize.id() != QPageSize::Custom)
        return pageSize.key().toStdString();
    const QSizeF size = pageSize.size(QPageSize::Millimeter);
    return "Custom." + QString::number(size.width()).toStdString() + "x" +
           QString::number(size.height()).toStdString() + "mm";
}

} // namespace

void SubmitCupsJob(const std::string& printerName, const std::string& title, const char* format,
                   const std::string& media, const std::string& bytes)
{
    cups_option_t* options = nullptr;
    int optionCount = 0;
    if (!media.empty())
        optionCount = cupsAddOption("media", media.c_str(), optionCount, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printerName.c_str(), title.c_str(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job == 0)
        throw DocumentException("CreateDC Failed: " + CupsErrorText());
    const auto fail = [&](const std::string& prefix) {
        const std::string reason = CupsErrorText();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printerName.c_str(), job, 0);
        throw DocumentException(prefix + reason);
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printerName.c_str(), job, title.c_str(), format, 1) !=
        HTTP_STATUS_CONTINUE)
        fail("CreateDC Failed: ");
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
        fail("CreateDC Failed: ");
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printerName.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        fail("DeleteDC Failed: ");
}

void SendRawQueueJob(const std::string& queue, const std::string& title, const std::string& bytes)
{
    SubmitCupsJob(queue, title, CUPS_FORMAT_RAW, {}, bytes);
}

namespace {

class TCupsPrintJob : public TPrintJob {
public:
    TCupsPrintJob(std::string printerName, std::string title, std::string media, QByteArray pdf)
        : m_printerName(std::move(printerName)), m_title(std::move(title)), m_media(std::move(media)),
          m_pdf(std::move(pdf))
    {
    }

    void Submit() override { SubmitCupsJob(m_printerName, m_title, CUPS_FORMAT_PDF, m_media, m_pdf.toStdString()); }

private:
    std::string m_printerName;
    std::string m_title;
    std::string m_media;
    QByteArray m_pdf;
};

// Opening and closing printers, on whichever print worker does it, one at a time (Qt's printer
// support keeps shared state of its own). Recursive: the print system opens under it.
std::recursive_mutex g_openingPrinters;

QPrinterInfo FindPrinterInfo(const std::string& printerName)
{
    return QPrinterInfo::printerInfo(QString::fromUtf8(printerName.data(), static_cast<qsizetype>(printerName.size())));
}

} // namespace

std::vector<std::string> ThreadSafeAvailablePrinters()
{
    cups_dest_t* destinations = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinations);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int index = 0; index < count; ++index) {
        std::string name = destinations[index].name;
        if (destinations[index].instance)
            name += std::string("/") + destinations[index].instance;
        names.push_back(std::move(name));
    }
    cupsFreeDests(count, destinations);
    AlphaSortList(names);
    return names;
}

TDocument::TDocument(const std::string& printerName, std::shared_ptr<TPrintingState> printing)
    : m_printerName(printerName), m_printing(std::move(printing))
{
    const std::lock_guard opening(g_openingPrinters);
    QPrinterInfo info = FindPrinterInfo(printerName);
    if (info.isNull()) {
        // The queue may be spelt in another case.
        const std::vector<std::string> installed = ThreadSafeAvailablePrinters();
        const int index = PrinterIndex(installed, printerName);
        if (index < 0)
            throw DocumentException("Printer " + printerName + " does not exist.");
        m_printerName = installed[static_cast<std::size_t>(index)];
        info = FindPrinterInfo(m_printerName);
        if (info.isNull())
            throw DocumentException("OpenPrinter Failed: the printing system cannot open " + m_printerName + ".");
    }
    m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // A printer made from its info starts at A4 whatever the queue is set up with; the queue's own
    // paper is the one its settings name.
    const QPageSize paper = info.defaultPageSize();
    if (paper.isValid() && !m_printer->setPageSize(paper))
        throw DocumentException("DocumentProperties Failed: the printer does not take its own paper " +
                                paper.name().toStdString() + ".");
    SetWholeAreaRect();
}

TDocument::~TDocument()
{
    const std::lock_guard closing(g_openingPrinters);
    // Once printing is closed the printer support may be gone; the process is ending with it.
    if (m_printing && m_printing->closed) {
        [[maybe_unused]] QPrinter* left = m_printer.release();
        return;
    }
    m_printer.reset();
}

int TDocument::GetPaperSize() const
{
    return PaperNumber(m_printer->pageLayout().pageSize());
}

void TDocument::SetPaperSize(int paperNumber)
{
    const QPageSize paper = PageSizeOfPaper(paperNumber);
    if (!paper.isValid())
        throw DocumentException("DocumentProperties Failed: there is no paper size " + std::to_string(paperNumber) +
                                ".");
    if (!m_printer->setPageSize(paper))
        throw DocumentException("DocumentProperties Failed: the printer does not take " + paper.name().toStdString() +
                                " paper.");
    SetWholeAreaRect();
}

double TDocument::GetDPCM() const
{
    const int dotsPerInch = m_printer->resolution();
    if (dotsPerInch > 0)
        return dotsPerInch / 2.54;
    // No print quality: the printable pixels over the paper's width in centimetres.
    return GetPixelWidth() / m_printer->pageLayout().fullRect(QPageLayout::Millimeter).width() * 10;
}

int TDocument::GetPixelWidth() const
{
    return m_printer->width();
}

int TDocument::GetPixelHeight() const
{
    return m_printer->height();
}

TCupsPrintSystem::TCupsPrintSystem() : m_printing(std::make_shared<TPrintingState>())
{
    QPrinterInfo::defaultPrinterName();
    // The page engine too: an empty PDF page written nowhere.
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter writer(&nowhere);
    QPainter(&writer).end();
}

TCupsPrintSystem::~TCupsPrintSystem()
{
    Close();
}

std::unique_ptr<TPrintDevice> TCupsPrintSystem::OpenPrinter(const std::string& printerName) const
{
    const std::lock_guard opening(g_openingPrinters);
    if (m_printing->closed)
        throw DocumentException("OpenPrinter Failed: the program is ending.");
    return std::make_unique<TDocument>(printerName, m_printing);
}

bool TCupsPrintSystem::Closed() const
{
    return m_printing->closed;
}

void TCupsPrintSystem::Close() const
{
    {
        const std::lock_guard opening(g_openingPrinters);
        m_printing->closed = true;
    }
    // The pages being drawn are finished first.
    const std::unique_lock drawing(m_printing->drawing);
}

std::unique_ptr<TPrintJob> TDocument::Compose(const QImage& picture)
{
    // Checked before the hold too, so that no new drawing keeps the close waiting.
    const auto closed = [this] { return m_printing && m_printing->closed; };
    if (closed())
        throw DocumentException("CreateDC Failed: the program is ending.");
    std::shared_lock<std::shared_mutex> drawing;
    if (m_printing)
        drawing = std::shared_lock(m_printing->drawing);
    if (closed())
        throw DocumentException("CreateDC Failed: the program is ending.");
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        // The page is laid out exactly as the printer's: same paper, margins and resolution, so
        // the picture rectangle means the same pixels.
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromUtf8(m_jobName.data(), static_cast<qsizetype>(m_jobName.size())));
        writer.setCreator(QStringLiteral("Zentova"));
        writer.setResolution(m_printer->resolution());
        writer.setPageLayout(m_printer->pageLayout());
        QPainter painter;
        if (!painter.begin(&writer))
            throw DocumentException("CreateDC Failed: the page for " + m_printerName + " could not be started.");
        painter.drawImage(BitmapRect(), picture);
        if (!painter.end())
            throw DocumentException("CreateDC Failed: the page for " + m_printerName + " could not be finished.");
    }
    return std::make_unique<TCupsPrintJob>(m_printerName, m_jobName, MediaOption(m_printer->pageLayout().pageSize()),
                                           std::move(pdf));
}

} // namespace zentova
