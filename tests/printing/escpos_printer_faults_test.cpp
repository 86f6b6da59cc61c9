// Thermal printers that fail as real ones do: refusing, taking a connection and never reading,
// reading a byte a second, resetting part way, keeping connections open, coming back soon or
// late. Each gets a sale's receipt, kitchen ticket and drawer pulse: a document prints once or
// stays in the spool named to the staff, and no pulse reaches the drawer after its window. Also
// device paths that name ordinary files.
#include "printing/escpos_commands.h"
#include "printing/escpos_printers.h"
#include "printing/printers.h"

#include "escpos_terminal.h"
#include "fake_escpos_printer.h"
#include "receipt_fixture.h"
#include "soft_error_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {
namespace {

using namespace std::chrono_literals;
using testing::DecodeEscPos;
using testing::EscPosTest;
using testing::FileText;
using testing::NetworkPrinter;
using testing::TFakeEscPosPrinter;
using testing::TSoftErrorLog;
using TClock = std::chrono::steady_clock;
using TBehaviour = TFakeEscPosPrinter::TBehaviour;

bool AnyText(const std::vector<std::string>& texts, const std::function<bool(const std::string&)>& match)
{
    return std::any_of(texts.begin(), texts.end(), match);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The printouts of a document of `rows` raster rows: whole ones and ones cut off part way.
struct TPrintouts {
    int whole = 0;
    int cut = 0;
};
TPrintouts Printouts(const TFakeEscPosPrinter& printer, int rows)
{
    TPrintouts printouts;
    for (const auto& job : printer.Jobs()) {
        const auto printout = DecodeEscPos(job.bytes);
        if (printout.error.empty() && printout.cuts == 1 && printout.picture.height() == rows)
            ++printouts.whole;
        else
            ++printouts.cut;
    }
    return printouts;
}

int Pulses(const TFakeEscPosPrinter& printer, std::optional<TClock::time_point>* first = nullptr)
{
    int pulses = 0;
    for (const auto& job : printer.Jobs()) {
        const int here = DecodeEscPos(job.bytes).drawerPulses;
        if (here > 0 && first && !*first)
            *first = job.received;
        pulses += here;
    }
    return pulses;
}

class EscPosFaultsTest : public EscPosTest {
protected:
    // The titles of the jobs kept in the spool folder.
    std::vector<std::string> SpooledTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& entry : std::filesystem::directory_iterator(m_store.DynamicDir() + kEscPosSpoolFolder)) {
            if (entry.path().extension() != ".job")
                continue;
            const std::string bytes = FileText(entry.path().string());
            const std::size_t nameEnd = bytes.find('\n', bytes.find('\n') + 1);
            titles.push_back(bytes.substr(nameEnd + 1, bytes.find('\n', nameEnd + 1) - nameEnd - 1));
        }
        return titles;
    }
};

TEST_F(EscPosFaultsTest, EveryPrinterBehaviourPrintsEachDocumentOnceOrKeepsItAndNeverOpensTheDrawerLate)
{
    testing::TReceiptFixture fixture;
    using namespace testing;
    const transrec sale = TestTransaction({Line(kFood, kBurger), Line(kSauces, kCheese), Line(kFood, kChips),
                                           Line(kFood, kSteak), Line(kSauces, kCheese), Line(kFood, kChips)});
    const QImage receipt = fixture.renderer.GetReceipt(sale, fixture.context, TReceiptOptions::PrintedReceipt());
    const QImage ticket = fixture.renderer.GetReceipt(
        sale, fixture.context, TReceiptOptions::KitchenTicket("Kitchen A Order", TMergeLines::Separate));
    const auto rowsOf = [](const QImage& picture) {
        return (picture.height() * kEscPosWideDots + picture.width() - 1) / picture.width();
    };

    TEscPosSpoolLimits limits;
    limits.timeouts.connect = 300ms;
    limits.timeouts.send = 800ms;
    limits.timeouts.reply = 300ms;
    limits.firstRetry = 20ms;
    limits.lastRetry = 100ms;
    limits.drawerWindow = 2000ms;

    enum class TPrinterFor { Documents, Drawer };
    struct TCase {
        const char* behaviour;
        std::function<void(TFakeEscPosPrinter&, TPrinterFor)> set;
        // Refuses connections until then.
        std::optional<std::chrono::milliseconds> backAfter;
        bool printed;
        bool opened;
    };
    const auto behave = [](TBehaviour behaviour) {
        return [behaviour](TFakeEscPosPrinter& printer, TPrinterFor) { printer.SetBehaviour(behaviour); };
    };
    const auto refuse = [](TFakeEscPosPrinter& printer, TPrinterFor) { printer.Refuse(); };
    const std::vector<TCase> cases = {
        {"refuses", refuse, std::nullopt, false, false},
        {"accepts and never reads", behave(TBehaviour::NeverReads), std::nullopt, false, false},
        {"reads a byte a second", behave(TBehaviour::ReadsAByteASecond), std::nullopt, false, false},
        // A document is reset a few kilobytes in; the pulse's connection after the status
        // request and the first byte of the pulse.
        {"resets mid-job",
         [](TFakeEscPosPrinter& printer, TPrinterFor role) { printer.ResetAfter(role == TPrinterFor::Drawer ? 4 : 4096); },
         std::nullopt, true, false},
        {"keeps the connection open", behave(TBehaviour::KeepsOpen), std::nullopt, true, true},
        {"comes back after 1 s", refuse, 1000ms, true, true},
        // A minute in a shop: long past the drawer's window.
        {"comes back after the drawer's window", refuse, 3000ms, true, false},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.behaviour);
        // Each behaviour starts with an empty spool: what an earlier one kept is not its own.
        std::filesystem::remove_all(m_store.DynamicDir() + kEscPosSpoolFolder);
        TSoftErrorLog softErrors;
        TFakeEscPosPrinter front;
        TFakeEscPosPrinter kitchen;
        TFakeEscPosPrinter till;
        entry.set(front, TPrinterFor::Documents);
        entry.set(kitchen, TPrinterFor::Documents);
        entry.set(till, TPrinterFor::Drawer);
        TPrinters& printers = Terminal("Till",
                                       {NetworkPrinter("Front", front.Address()), NetworkPrinter("Kitchen", kitchen.Address()),
                                        NetworkPrinter("Till", till.Address())},
                                       limits);

        // The sale: its ticket, its receipt, and the drawer after the receipt. The till is never
        // held by a printer: each call returns long before a send could have timed out.
        const auto start = TClock::now();
        printers.PrintDocument(ticket, "Order 12/3", "Kitchen", {});
        printers.PrintDocument(receipt, "Receipt 12", "Front", {});
        const auto paid = TClock::now();
        EXPECT_TRUE(printers.OpenCashDrawer());
        EXPECT_LT(TClock::now() - start, limits.timeouts.send);

        const auto told = [&](const std::function<bool(const std::string&)>& match) {
            return AnyText(softErrors.Texts(), match);
        };
        const auto notPrinting = [](const std::string& printer) {
            return [printer](const std::string& text) { return text.starts_with("The printer " + printer + " is not printing ("); };
        };
        const auto drawerTold = [](const std::string& text) {
            return (text.starts_with("The cash drawer did not open.") || text.starts_with("The cash drawer may not have opened.")) &&
                   Contains(text, "The printer Till ");
        };
        bool back = false;
        const auto settled = [&] {
            const auto now = TClock::now();
            if (entry.backAfter && !back && now - start >= *entry.backAfter) {
                back = true;
                for (TFakeEscPosPrinter* printer : {&front, &kitchen, &till})
                    printer->Accept();
            }
            // A pulse kept past its window would reach a printer that is back soon after.
            if (entry.backAfter && now - start < *entry.backAfter + 500ms)
                return false;
            const bool documents =
                entry.printed ? Printouts(front, rowsOf(receipt)).whole == 1 && Printouts(kitchen, rowsOf(ticket)).whole == 1
                              : told(notPrinting("Front")) && told(notPrinting("Kitchen"));
            const bool drawer = entry.opened ? Pulses(till) > 0 : told(drawerTold);
            return (documents && drawer) || now - start > 15s;
        };
        ModalWaitUntil(settled);
        StopAndShowSoftErrors();

        const auto texts = softErrors.Texts();
        const std::vector<std::string> spooled = SpooledTitles();
        struct TDocument {
            const TFakeEscPosPrinter& printer;
            const char* printerName;
            const char* title;
            int rows;
        };
        for (const TDocument& document : {TDocument{front, "Front", "Receipt 12", rowsOf(receipt)},
                                          TDocument{kitchen, "Kitchen", "Order 12/3", rowsOf(ticket)}}) {
            SCOPED_TRACE(document.title);
            const TPrintouts printouts = Printouts(document.printer, document.rows);
            const bool kept = std::find(spooled.begin(), spooled.end(), document.title) != spooled.end();
            EXPECT_EQ(printouts.whole, entry.printed ? 1 : 0);
            // Printed, or still in the spool and named to the staff: never both, never neither.
            EXPECT_EQ(kept, !entry.printed);
            if (!entry.printed) {
                EXPECT_TRUE(AnyText(texts, notPrinting(document.printerName)));
            }
            // A part that may print twice is always announced.
            if (printouts.cut > 0) {
                EXPECT_TRUE(AnyText(texts, [&](const std::string& text) {
                    return text.starts_with(std::string("The print ") + document.title + " on the printer " +
                                            document.printerName + " was cut off part way (") &&
                           Contains(text, "may print twice");
                }));
            }
        }
        std::optional<TClock::time_point> pulseAt;
        EXPECT_EQ(Pulses(till, &pulseAt), entry.opened ? 1 : 0);
        if (pulseAt) {
            EXPECT_LE(*pulseAt - paid, limits.drawerWindow);
        }
        EXPECT_EQ(AnyText(texts, drawerTold), !entry.opened);
    }
}

// A typing slip in a device's path must not write a print into a data file.
TEST_F(EscPosFaultsTest, ADeviceIsACharacterDeviceOrANamedPipeNeverAnOrdinaryFile)
{
    const std::string dataFile = m_store.DynamicDir() + "DAT.dynamic";
    testing::WriteFileBytes(dataFile, "the shop's sales");
    const std::string pipe = m_folder.Path() + "printer.pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct TCase {
        std::string path;
        bool accepted;
    };
    for (const TCase& entry : {TCase{dataFile, false}, TCase{m_store.DynamicDir(), false}, TCase{"/dev/null", true},
                               TCase{pipe, true}, TCase{m_folder.Path() + "unplugged", true}}) {
        const auto refusal = CheckEscPosDevice(entry.path);
        EXPECT_EQ(!refusal, entry.accepted) << entry.path;
        if (refusal) {
            EXPECT_EQ(refusal->part, TEscPosPart::Address);
            EXPECT_TRUE(refusal->text.starts_with(entry.path + " is a ")) << refusal->text;
        }
    }

    // One whose file is already written to the printers file: nothing is written there.
    TSoftErrorLog softErrors;
    TEscPosSpoolLimits limits;
    limits.firstRetry = limits.lastRetry = 50ms;
    TPrinters& printers =
        Terminal("Laser",
                 {{"Typo", TEscPosConnection::Device, dataFile, kEscPosWideDots, TEscPosCutter::Cuts},
                  {"Piped", TEscPosConnection::Device, pipe, kEscPosNarrowDots, TEscPosCutter::None}},
                 limits);
    std::string piped;
    std::thread reader([&] {
        const int fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            piped.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    });
    const auto start = TClock::now();
    QImage picture(48, 60, QImage::Format_RGB32);
    picture.fill(Qt::black);
    printers.PrintDocument(picture, "Order 5", "Typo", {});
    printers.PrintDocument(picture, "Order 6", "Piped", {});
    ModalWaitUntil([&] {
        return (printers.EscPosSpooler().Waiting("Piped") == 0 &&
                AnyText(softErrors.Texts(), [](const std::string& text) { return text.starts_with("The printer Typo is not printing ("); })) ||
               TClock::now() - start > 10s;
    });
    EXPECT_EQ(printers.EscPosSpooler().Waiting("Typo"), 1u);
    StopAndShowSoftErrors();
    // A reader still waiting for a writer (had the print never come) is let go.
    if (const int unblock = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); unblock >= 0)
        ::close(unblock);
    reader.join();

    EXPECT_EQ(FileText(dataFile), "the shop's sales");
    EXPECT_TRUE(AnyText(softErrors.Texts(), [](const std::string& text) {
        return text.starts_with("The printer Typo is not printing (") && Contains(text, "not a printer device");
    }));
    const auto printout = DecodeEscPos(piped);
    EXPECT_EQ(printout.error, "");
    EXPECT_EQ(printout.picture.height(), 60 * kEscPosNarrowDots / 48);
}

// The pulse waits behind a receipt that a printer is still being sent: it is dropped at the end of
// its window all the same, and told then, not once the receipt's send gives up.
TEST_F(EscPosFaultsTest, APulseBehindAReceiptStillBeingSentIsDroppedAtTheEndOfItsWindow)
{
    TSoftErrorLog softErrors;
    TFakeEscPosPrinter till;
    till.SetBehaviour(TBehaviour::NeverReads);
    TEscPosSpoolLimits limits;
    limits.timeouts.send = 1min;
    limits.drawerWindow = 300ms;
    TPrinters& printers = Terminal("Till", {NetworkPrinter("Till", till.Address())}, limits);
    QImage receipt(64, 2000, QImage::Format_RGB32);
    receipt.fill(Qt::black);
    printers.PrintDocument(receipt, "Receipt 7", "Till", {});
    EXPECT_TRUE(printers.OpenCashDrawer());
    const auto start = TClock::now();
    ModalWaitUntil([&] {
        return AnyText(softErrors.Texts(), [](const std::string& text) { return text.starts_with("The cash drawer did not open."); }) ||
               TClock::now() - start > 10s;
    });
    // The receipt is still on its way: only the pulse left the queue.
    EXPECT_EQ(printers.EscPosSpooler().Waiting("Till"), 1u);
    StopAndShowSoftErrors();
    const auto texts = softErrors.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "The cash drawer did not open. The printer Till did not take its pulse within 1 second of the "
                        "payment (the prints before it were still on their way). Open the drawer with its key, or with "
                        "Open Drawer once the printer is back.");
    EXPECT_EQ(Pulses(till), 0);
}

} // namespace
} // namespace zentova
