// Documents on the CUPS test queues: the queue's paper and resolution, the list of printers,
// and real prints through TPrinters that arrive as PDFs from the CUPS-PDF queues.
#include "../printing/soft_error_log.h"
#include "common/implicit_sync.h"
#include "printing/paper_size.h"
#include "printing/printer_names.h"
#include "printing/order_document.h"
#include "printing/printers.h"
#include "printing/ui/document.h"
#include "stock/compound_text.h"
#include "stock/stock_table.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

namespace zentova {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The test queues that the test script sets up, with their own paper.
constexpr const char* kA4Queue = "ZentovaA4";
constexpr const char* kLetterQueue = "ZentovaLetter";

// Where CUPS-PDF puts the jobs of the user running the tests.
fs::path PdfFolder()
{
    const passwd* user = ::getpwuid(::geteuid());
    return fs::path(user && user->pw_dir ? user->pw_dir : "/root") / "PDF";
}

// A job title no other test or run uses; it ends in letters so that no title is the start of
// another.
std::string UniqueTitle(const std::string& what)
{
    static std::atomic<int> counter{0};
    return "zt-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + what;
}

// CUPS-PDF names the file after the title with everything but letters, digits and "-" as "_".
std::string PdfFilePrefix(const std::string& title)
{
    std::string prefix = title;
    for (char& character : prefix)
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '-')
            character = '_';
    return prefix;
}

std::optional<fs::path> FindPdf(const std::string& title)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(PdfFolder(), error))
        if (entry.path().filename().string().rfind(PdfFilePrefix(title), 0) == 0 &&
            entry.path().extension() == ".pdf")
            return entry.path();
    return std::nullopt;
}

// Serves the hand-over queue until the condition holds or the time has passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    ModalWaitUntil([&] { return condition() || std::chrono::steady_clock::now() > deadline; });
    return condition();
}

struct TPrintedPdf {
    std::string mediaBox;
    bool hasTitle = false;
    std::string bytes;
};

// Waits for the job's PDF to be written out whole, reads what the test checks and removes it.
std::optional<TPrintedPdf> TakePrintedPdf(const std::string& title)
{
    std::optional<fs::path> path;
    std::string bytes;
    const bool arrived = WaitFor(
        [&] {
            path = FindPdf(title);
            if (!path)
                return false;
            std::ifstream in(*path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return bytes.find("%%EOF") != std::string::npos;
        },
        60s);
    if (!arrived)
        return std::nullopt;
    fs::remove(*path);
    TPrintedPdf pdf;
    const std::size_t box = bytes.find("/MediaBox");
    if (box != std::string::npos)
        pdf.mediaBox = bytes.substr(box, bytes.find(']', box) + 1 - box);
    pdf.hasTitle = bytes.find(title) != std::string::npos;
    pdf.bytes = std::move(bytes);
    return pdf;
}

// A receipt-shaped picture: 194 + 14 pixels wide, text rows and a frame.
QImage ReceiptPicture()
{
    QImage picture(208, 420, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawRect(7, 8, 193, 403);
    painter.drawText(10, 30, QStringLiteral("No Store Name"));
    painter.drawText(10, 50, QStringLiteral("Cash Receipt"));
    return picture;
}


TEST(CupsDocumentTest, DocumentReadsTheQueuesOwnPaperAndResolution)
{
    TDocument letter(kLetterQueue);
    EXPECT_EQ(letter.GetPaperSize(), kPaperLetter);
    EXPECT_GT(letter.GetDPCM(), 0);
    const int letterWidth = letter.GetPixelWidth();
    // Letter is 21.59 cm wide; the printable width is a little less.
    EXPECT_GT(letter.GetCMWidth(), 19.0);
    EXPECT_LT(letter.GetCMWidth(), 21.6);
    EXPECT_EQ(letter.BitmapRect(), QRect(0, 0, letterWidth, letter.GetPixelHeight()));

    letter.SetPaperSize(kPaperA4);
    EXPECT_EQ(letter.GetPaperSize(), kPaperA4);
    EXPECT_LT(letter.GetPixelWidth(), letterWidth);
    EXPECT_GT(letter.GetPixelHeight(), 0);
    EXPECT_EQ(letter.BitmapRect().width(), letter.GetPixelWidth());

    EXPECT_EQ(TDocument(kA4Queue).GetPaperSize(), kPaperA4);
    // The queue's name in another case opens it too.
    EXPECT_EQ(TDocument("zentovaletter").GetPaperSize(), kPaperLetter);
}

TEST(CupsDocumentTest, DocumentFailuresAreDocumentExceptions)
{
    try {
        TDocument missing("ZentovaNoSuchQueue");
        FAIL() << "a queue that does not exist opened";
    } catch (const DocumentException& error) {
        EXPECT_STREQ(error.what(), "Printer ZentovaNoSuchQueue does not exist.");
    }
    TDocument document(kA4Queue);
    try {
        document.SetPaperSize(kFirstCustomPaper);
        FAIL() << "a custom paper number was taken";
    } catch (const DocumentException& error) {
        EXPECT_EQ(std::string(error.what()).rfind("DocumentProperties Failed: ", 0), 0u) << error.what();
    }
}

// At the program's end the print system is closed before Qt's printer support goes: a printer
// opened before draws no page any more, and none is opened.
TEST(CupsDocumentTest, AClosedPrintSystemOpensAndDrawsNoMore)
{
    TCupsPrintSystem system;
    const std::unique_ptr<TPrintDevice> opened = system.OpenPrinter(kA4Queue);
    EXPECT_FALSE(system.Closed());
    system.Close();
    EXPECT_TRUE(system.Closed());
    EXPECT_THROW(system.OpenPrinter(kA4Queue), DocumentException);
    EXPECT_THROW(opened->Compose(ReceiptPicture()), DocumentException);
    // A document of its own is no print system's.
    EXPECT_EQ(TDocument(kA4Queue).GetPaperSize(), kPaperA4);
}

TEST(CupsDocumentTest, AvailablePrintersAreSortedAndReadableFromAnyThread)
{
    const std::vector<std::string> printers = ThreadSafeAvailablePrinters();
    EXPECT_TRUE(PrinterExists(printers, kA4Queue));
    EXPECT_TRUE(PrinterExists(printers, kLetterQueue));
    std::vector<std::string> sorted = printers;
    AlphaSortList(sorted);
    EXPECT_EQ(printers, sorted);
    std::vector<std::string> fromWorker;
    std::thread([&] { fromWorker = ThreadSafeAvailablePrinters(); }).join();
    EXPECT_EQ(fromWorker, printers);
}

class CupsPrintTest : public ::testing::Test {
protected:
    CupsPrintTest() { m_printers.RefreshPrinters(); }

    static TPrinterOptionData Options(TPaperSizeControl control)
    {
        TPrinterOptionData options;
        options.paperSizeControl = static_cast<std::uint8_t>(control);
        return options;
    }

    TSettings m_settings;
    TCategoryPrinters m_categories;
    std::shared_ptr<TCupsPrintSystem> m_system = std::make_shared<TCupsPrintSystem>();
    TPrinters m_printers{m_settings, m_categories, m_system};
};

TEST_F(CupsPrintTest, ReceiptOnALetterQueuePrintsOnA4UnlessTheSystemKeepsThePaper)
{
    testing::TSoftErrorLog softErrors;
    const std::string onA4 = UniqueTitle("program");
    const std::string onLetter = UniqueTitle("system");
    m_printers.PrintDocument(ReceiptPicture(), onA4, kLetterQueue, Options(TPaperSizeControl::Program));
    m_printers.PrintDocument(ReceiptPicture(), onLetter, kLetterQueue, Options(TPaperSizeControl::OperatingSystem));

    const auto a4 = TakePrintedPdf(onA4);
    ASSERT_TRUE(a4) << "no PDF for " << onA4 << " in " << PdfFolder();
    EXPECT_EQ(a4->mediaBox, "/MediaBox [0 0 595 842]");
    EXPECT_TRUE(a4->hasTitle);
    const auto letter = TakePrintedPdf(onLetter);
    ASSERT_TRUE(letter) << "no PDF for " << onLetter;
    EXPECT_EQ(letter->mediaBox, "/MediaBox [0 0 612 792]");
    EXPECT_TRUE(softErrors.Texts().empty());
}

TEST_F(CupsPrintTest, OrderPrintsOnTheOrderQueue)
{
    testing::TSoftErrorLog softErrors;
    m_settings.Record().Printer(TPrinterRole::Order).printerName = "Order";
    TStockTable stock;
    stockrec flour;
    flour.Name = "Flour";
    stock.MutableItems().push_back(flour);
    transrec order;
    // A number no other run prints: the PDF is named after the title.
    order.number = static_cast<std::uint32_t>(::getpid()) * 10 + 4;
    order.receiptHeader = "Mill & Co";
    order.user = TStringsToCDT({"Billing", "Store", "Mill & Co", "", "13/12/2026", "20/12/2026", "30 days", ""});
    tordlistitem line;
    line.details = {{3, 72, 120}};
    order.order.lines.push_back(line);

    PrintOrder(order, TOrderKind::PurchaseOrder, TOrderContext{&stock, {}},
               m_settings.Record().Printer(TPrinterRole::Order), m_printers);

    const std::string title = "Order " + std::to_string(order.number + 1);
    const auto pdf = TakePrintedPdf(title);
    ASSERT_TRUE(pdf) << "no PDF for " << title << " in " << PdfFolder();
    EXPECT_EQ(pdf->mediaBox, "/MediaBox [0 0 595 842]");
    EXPECT_TRUE(pdf->hasTitle);
    // The page carries the document's picture, 649 x 675.
    EXPECT_NE(pdf->bytes.find("/Width 649"), std::string::npos);
    EXPECT_NE(pdf->bytes.find("/Height 675"), std::string::npos);
    EXPECT_TRUE(softErrors.Texts().empty());
}

// A list of printers that still names a queue that has gone, as when a printer is removed
// while a print is on its way.
class TStaleListSystem : public TCupsPrintSystem {
public:
    std::vector<std::string> AvailablePrinters() const override
    {
        auto printers = TCupsPrintSystem::AvailablePrinters();
        printers.push_back("ZentovaGone");
        return printers;
    }
};

TEST_F(CupsPrintTest, PrinterThatCannotBeOpenedGivesTheSoftError)
{
    testing::TSoftErrorLog softErrors;
    TPrinters printers(m_settings, m_categories, std::make_shared<TStaleListSystem>());
    printers.PrintDocument(ReceiptPicture(), UniqueTitle("gone"), "ZentovaGone", {});
    ASSERT_TRUE(WaitFor([&] { return !softErrors.Texts().empty(); }, 30s));
    EXPECT_EQ(softErrors.Texts().front(),
              "Printing to ZentovaGone failed, reason:\r\n\r\nDocumentException: Printer ZentovaGone does not "
              "exist.\r\n\r\nIt is acknowledged that there are many printers that will not work with Zentova, so "
              "therefore this warning is non-lethal: you can continue to use Zentova, just fix this printer setup "
              "as soon as possible.");
}

} // namespace
} // namespace zentova
