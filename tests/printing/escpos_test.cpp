// ESC/POS printers: their settings file, the receipt as raster on a fake thermal printer decoded
// back and compared with the rendered picture, the drawer pulse, the real-time status, and a
// printer that is away for a while.
#include "printing/escpos_commands.h"
#include "printing/escpos_printers.h"
#include "printing/printers.h"
#include "printing/receipt_printing.h"

#include "../store/scratch_folder.h"
#include "escpos_picture_check.h"
#include "escpos_terminal.h"
#include "fake_escpos_printer.h"
#include "receipt_fixture.h"
#include "soft_error_log.h"
#include "common/implicit_sync.h"
#include "store/damaged_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zentova {
namespace {

using namespace std::chrono_literals;
using testing::DecodeEscPos;
using testing::EscPosTest;
using testing::ExpectSamePicture;
using testing::FileText;
using testing::NetworkPrinter;
using testing::TFakeEscPosPrinter;
using testing::TReceiptFixture;
using testing::TSoftErrorLog;

// Three printers, one of each connection kind, are saved over a symbolic link at the file's place.
// The save must report the link once, put a regular file there, and leave the link's target
// unchanged.
TEST_F(EscPosTest, TheSettingsFileKeepsEachPrinterAndIsReplacedNotFollowed)
{
    TEscPosPrinters printers;
    printers.Put(NetworkPrinter("Front Till", "192.168.1.50:9100", kEscPosNarrowDots, TEscPosCutter::None));
    printers.Put({"Kitchen Thermal", TEscPosConnection::Device, "/dev/usb/lp0", kEscPosWideDots, TEscPosCutter::Cuts});
    printers.Put({"Bar Thermal", TEscPosConnection::RawQueue, "BarRaw", kEscPosWideDots, TEscPosCutter::Cuts});
    // A link at the file's name: the save moves the link aside, tells the staff and leaves what
    // it pointed at.
    const std::string elsewhere = m_folder.Path() + "elsewhere";
    testing::WriteFileBytes(elsewhere, "not ours");
    // Path turns a file code into its place in the data folder through the store's DynCompat.
    std::filesystem::create_symlink(elsewhere, Path(kEscPosPrintersFile));
    std::vector<std::string> told;
    // The reporter collects texts into told. It is reset to an empty function afterwards, so no
    // later call writes into this test's vector.
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    printers.Save();
    SetDamageReporter({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"" + Path(kEscPosPrintersFile) + "\" was a link"), std::string::npos) << told[0];

    EXPECT_EQ(FileText(elsewhere), "not ours");
    EXPECT_FALSE(std::filesystem::is_symlink(Path(kEscPosPrintersFile)));
    // One line per printer, with tab-separated fields: name, connection, address, width in dots,
    // and cutter. The narrow and wide widths are written as 384 and 576.
    EXPECT_EQ(FileText(Path(kEscPosPrintersFile)), "Front Till\tNetwork\t192.168.1.50:9100\t384\tno cutter\n"
                                                    "Kitchen Thermal\tDevice\t/dev/usb/lp0\t576\tcutter\n"
                                                    "Bar Thermal\tRaw Queue\tBarRaw\t576\tcutter\n");
    TEscPosPrinters read;
    read.Load();
    // Loading what was saved gives the same list in the same order, so every field survives the
    // round trip.
    EXPECT_EQ(read.List(), printers.List());
}

// The first line reads and the second does not. Loading keeps the printer that reads, reports the
// damage once, and keeps the file's bytes unchanged in a ".damaged" copy.
TEST_F(EscPosTest, ALineThatDoesNotReadIsKeptInACopyAndTheRestUsed)
{
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    const std::string bytes = "Front Till\tNetwork\t10.0.0.9:9100\t576\tcutter\nBroken\tNetwork\t10.0.0.9\t999\tcutter\n";
    testing::WriteFileBytes(Path(kEscPosPrintersFile), bytes);
    TEscPosPrinters printers;
    printers.Load();
    SetDamageReporter({});

    EXPECT_EQ(printers.Names(), std::vector<std::string>{"Front Till"});
    ASSERT_EQ(told.size(), 1u);
    // The offset is where the failing line starts: the first line is 44 bytes long, so the text
    // must say "damaged at byte 44.".
    EXPECT_NE(told[0].find("damaged at byte " + std::to_string(bytes.find("Broken")) + "."), std::string::npos) << told[0];
    EXPECT_EQ(FileText(Path(kEscPosPrintersFile) + ".damaged"), bytes);
}

// Each printer is checked against the names already in use, here only "Laser".
// value_or(TEscPosRefusal{}) turns an accepted printer into an empty text, so "" means accepted.
// "laser" clashing with "Laser" shows the name check ignores case. A network address may leave out
// its port, but a port of 99999 or an empty host or port is refused.
TEST(EscPosFormTest, ThePrinterFormRefusesWhatCannotWork)
{
    struct TCase {
        TEscPosPrinter printer;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {NetworkPrinter("Till", "10.0.0.5:9100"), ""},
        {NetworkPrinter("Till", "printer.local"), ""},
        {NetworkPrinter("Till", "[::1]:9100"), ""},
        {NetworkPrinter("", "10.0.0.5"), "The printer must have a name."},
        {NetworkPrinter("laser", "10.0.0.5"), "There is already a printer called laser."},
        {NetworkPrinter("Till", "10.0.0.5:99999"), "Give the printer's network address as host:port, for example 192.168.1.50:9100."},
        {NetworkPrinter("Till", ":9100"), "Give the printer's network address as host:port, for example 192.168.1.50:9100."},
        {NetworkPrinter("Till", "10.0.0.5:"), "Give the printer's network address as host:port, for example 192.168.1.50:9100."},
        {NetworkPrinter("Till", "10.0.0.5", 500), "The paper must be 58 mm or 80 mm wide."},
        {NetworkPrinter("Ti\tll", "10.0.0.5"), "The name cannot hold tabs or line ends."},
        {NetworkPrinter("Till", "10.0.0.5\n"), "The address cannot hold tabs or line ends."},
        {{"Till", TEscPosConnection::Device, "lp0", kEscPosWideDots, TEscPosCutter::Cuts},
         "Give the printer's device as a full path, for example /dev/usb/lp0."},
        {{"Till", TEscPosConnection::RawQueue, "", kEscPosWideDots, TEscPosCutter::Cuts},
         "Give the name of the printer's raw print queue."},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CheckEscPosPrinter(entry.printer, {"Laser"}).value_or(TEscPosRefusal{}).text, entry.expected)
            << entry.printer.name << " " << entry.printer.address;
}

// For each width, cutter and document kind, the printer gets exactly one job. It must decode with
// no error to one initialisation, a cut when there is a cutter, a single feed when there is none,
// and no drawer pulse. Its raster must match the rendered picture under ExpectSamePicture.
TEST_F(EscPosTest, ReceiptsAndTicketsArriveAsRasterThatDecodesToTheRenderedPicture)
{
    TReceiptFixture fixture;
    using namespace testing;
    const transrec sale = TestTransaction({Line(kFood, kBurger), Line(kSauces, kCheese), Line(kFood, kChips),
                                           Line(kFood, kSteak), Line(kFood, kChips)});
    struct TCase {
        int width;
        TEscPosCutter cutter;
        bool kitchen;
    };
    for (const TCase entry : {TCase{kEscPosWideDots, TEscPosCutter::Cuts, false},
                              TCase{kEscPosNarrowDots, TEscPosCutter::None, false},
                              TCase{kEscPosNarrowDots, TEscPosCutter::Cuts, true}}) {
        SCOPED_TRACE(std::to_string(entry.width) + (entry.kitchen ? " kitchen" : " receipt"));
        // A new printer and terminal per case means Jobs()[0] is always this case's job; each
        // Terminal call replaces the previous TPrinters.
        TFakeEscPosPrinter fake;
        TPrinters& printers = Terminal("Thermal", {NetworkPrinter("Thermal", fake.Address(), entry.width, entry.cutter)});
        QImage rendered;
        if (entry.kitchen) {
            rendered = fixture.renderer.GetReceipt(sale, fixture.context,
                                                   TReceiptOptions::KitchenTicket("Kitchen A Order", TMergeLines::Separate));
            // The ticket asks for "thermal" while the printer is "Thermal" and still arrives, so
            // the printer name is matched without regard to case.
            printers.PrintDocument(rendered, "Order 12/3", "thermal", {});
        } else {
            rendered = fixture.renderer.GetReceipt(sale, fixture.context, TReceiptOptions::PrintedReceipt());
            // PrintReceipt takes no printer name; the receipt reaches the fake because Terminal's
            // first argument makes it the receipt printer.
            PrintReceipt(sale, fixture.renderer, fixture.context, printers);
        }
        ASSERT_TRUE(fake.WaitForJobs(1));
        const auto printout = DecodeEscPos(fake.Jobs()[0].bytes);
        EXPECT_EQ(printout.error, "");
        EXPECT_EQ(printout.initialisations, 1);
        EXPECT_EQ(printout.cuts, entry.cutter == TEscPosCutter::Cuts ? 1 : 0);
        EXPECT_EQ(printout.feeds, entry.cutter == TEscPosCutter::Cuts ? 0 : 1);
        EXPECT_EQ(printout.drawerPulses, 0);
        ExpectSamePicture(rendered, printout.picture, entry.width);
    }
}

TEST_F(EscPosTest, TheDrawerPulseGoesToAnEscPosReceiptPrinterOnly)
{
    TSoftErrorLog softErrors;
    TFakeEscPosPrinter fake;
    fake.Refuse();
    TPrinters& printers = Terminal("Thermal", {NetworkPrinter("Thermal", fake.Address())});
    // With the printer refusing, OpenCashDrawer still returns true, and the pulse waits in memory
    // rather than in the spool folder.
    EXPECT_TRUE(printers.OpenCashDrawer());
    // Waiting for the printer, but never kept for a later start, which would open the drawer
    // with nobody there.
    EXPECT_EQ(printers.EscPosSpooler().Waiting("Thermal"), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(m_store.DynamicDir() + kEscPosSpoolFolder));
    // Once the printer accepts, the waiting pulse arrives as a job with one pulse and no picture.
    fake.Accept();
    ASSERT_TRUE(fake.WaitForJobs(1));
    const auto printout = DecodeEscPos(fake.Jobs()[0].bytes);
    EXPECT_EQ(printout.drawerPulses, 1);
    EXPECT_TRUE(printout.picture.isNull());

    // With a laser as the receipt printer there is no ESC/POS drawer, so the call returns false.
    // This Terminal call also destroys the TPrinters behind printers, which is not used again.
    EXPECT_FALSE(Terminal("Laser", {NetworkPrinter("Thermal", fake.Address())}).OpenCashDrawer());
    StopAndShowSoftErrors();
}

// A client's drawer hangs on a printer the server drives: the client names its receipt printer
// to the server, which sends the pulse; nothing goes out from the client itself.
TEST_F(EscPosTest, AClientAsksTheServerToPulseItsReceiptPrintersDrawer)
{
    TFakeEscPosPrinter fake;
    std::vector<std::string> asked;
    // The client's receipt printer is the ESC/POS one, yet its pulse must go only through the
    // callback given to SetNetworkDrawer.
    TPrinters& client = Terminal("Thermal", {NetworkPrinter("Thermal", fake.Address())}, {}, TTerminalRole::Client);
    EXPECT_FALSE(client.OpenCashDrawer()); // no link to a server
    client.SetNetworkDrawer([&asked](const std::string& printer) { asked.push_back(printer); });
    EXPECT_TRUE(client.OpenCashDrawer());
    EXPECT_EQ(asked, std::vector<std::string>{"Thermal"});
    // Nothing was queued on the client's own spooler.
    EXPECT_EQ(client.EscPosSpooler().Waiting("Thermal"), 0u);

    TPrinters& laserClient = Terminal("Laser", {NetworkPrinter("Thermal", fake.Address())}, {}, TTerminalRole::Client);
    laserClient.SetNetworkDrawer([&asked](const std::string& printer) { asked.push_back(printer); });
    // A client whose receipt printer is a laser refuses without calling the callback, so asked
    // still holds one name.
    EXPECT_FALSE(laserClient.OpenCashDrawer());
    EXPECT_EQ(asked.size(), 1u);

    // The server, on the client's word.
    TPrinters& server = Terminal("Laser", {NetworkPrinter("Thermal", fake.Address())}, {}, TTerminalRole::NetworkServer);
    // An unknown printer name is refused. The name the client sent produces one job holding one
    // pulse.
    EXPECT_FALSE(server.OpenCashDrawerOn("Nowhere"));
    EXPECT_TRUE(server.OpenCashDrawerOn(asked.front()));
    ASSERT_TRUE(fake.WaitForJobs(1));
    EXPECT_EQ(DecodeEscPos(fake.Jobs()[0].bytes).drawerPulses, 1);
    StopAndShowSoftErrors();
}

TEST(EscPosStatusTest, TheStatusBytesReadAsTheStaffSeeThem)
{
    // The texts are the ones the staff see; an answer one byte short reads as "Not answering".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {{"\x16\x12\x12", 3}, "Ready"},
        {{"\x1e\x12\x12", 3}, "Offline"},
        {{"\x1e\x16\x12", 3}, "Cover open"},
        {{"\x1e\x32\x72", 3}, "Paper out"},
        {{"\x16\x12\x1e", 3}, "Paper low"},
        {{"\x1e\x52\x12", 3}, "Error"},
        {{"\x16\x12", 2}, "Not answering"},
        {{"\xff\x12\x12", 3}, "Error"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(EscPosStatusText(bytes), text) << text;
}

// The status stays unknown until asked. RequestStatus returns at once and the answer appears
// later, so the test polls every 5 ms for up to 5 s. The status request never shows up as a print
// job.
TEST_F(EscPosTest, TheStatusIsAskedInTheBackground)
{
    TFakeEscPosPrinter fake;
    fake.SetStatus({"\x1e\x32\x72", 3});
    TPrinters& printers = Terminal("Thermal", {NetworkPrinter("Thermal", fake.Address())});
    EXPECT_EQ(printers.EscPosSpooler().Status("Thermal"), kEscPosStatusUnknown);
    printers.EscPosSpooler().RequestStatus(*printers.FindEscPos("Thermal"));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (printers.EscPosSpooler().Status("Thermal") == kEscPosStatusUnknown && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(printers.EscPosSpooler().Status("Thermal"), "Paper out");
    EXPECT_TRUE(fake.Jobs().empty());
}

// With the printer refusing, six jobs are queued at once and stay waiting while the status reads
// "Not answering". After Accept they must print in order, each once, with one alert for the whole
// outage.
TEST_F(EscPosTest, APrinterAwayForAWhilePrintsEveryJobOnceInOrderAndTheStaffAreToldOnce)
{
    TSoftErrorLog softErrors;
    TFakeEscPosPrinter fake;
    TEscPosSpoolLimits limits;
    limits.firstRetry = 20ms;
    limits.lastRetry = 100ms;
    TPrinters& printers = Terminal("Thermal", {NetworkPrinter("Thermal", fake.Address())}, limits);
    fake.Refuse();
    const auto start = std::chrono::steady_clock::now();
    for (int ticket = 1; ticket <= 6; ++ticket) {
        // Heights of 10 to 60 rows give each job a distinct decoded height, so the printed order
        // can be read back.
        QImage picture(40, 10 * ticket, QImage::Format_RGB32);
        picture.fill(Qt::black);
        printers.PrintDocument(picture, "Order " + std::to_string(ticket), "Thermal", {});
    }
    // Queuing never waits for the printer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Long enough for several retries between 20 and 100 ms, none of which may drop a job.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(printers.EscPosSpooler().Waiting("Thermal"), 6u);
    EXPECT_EQ(printers.EscPosSpooler().Status("Thermal"), "Not answering");
    fake.Accept();
    ASSERT_TRUE(printers.EscPosSpooler().WaitIdle(10s));
    // The alert reaches the log through the main loop, so the loop is run until it has arrived.
    ModalWaitUntil([&] { return !softErrors.Texts().empty(); });

    const auto jobs = fake.Jobs();
    ASSERT_EQ(jobs.size(), 6u);
    // A 40-dot-wide picture is scaled to 576 dots: ticket 3, 30 rows high, decodes to 30 * 576 /
    // 40 = 432 rows.
    for (int ticket = 1; ticket <= 6; ++ticket)
        EXPECT_EQ(DecodeEscPos(jobs[ticket - 1].bytes).picture.height(), 10 * ticket * kEscPosWideDots / 40);
    // The pause and one more loop step give a late second alert time to arrive, so the count of
    // one below means none came.
    std::this_thread::sleep_for(100ms);
    ModalWaitStep();
    StopAndShowSoftErrors();
    ASSERT_EQ(softErrors.Texts().size(), 1u);
    EXPECT_EQ(softErrors.Texts()[0].rfind("The printer Thermal is not printing (", 0), 0u) << softErrors.Texts()[0];
}

// With maxJobs 2 and the printer refusing, Orders 1 and 2 wait, while Orders 3 and 4 are refused,
// each in its own text.
TEST_F(EscPosTest, AFullQueueRefusesTheNextJobAndSaysSo)
{
    TSoftErrorLog softErrors;
    TFakeEscPosPrinter fake;
    fake.Refuse();
    TEscPosSpoolLimits limits;
    limits.maxJobs = 2;
    limits.firstRetry = limits.lastRetry = 50ms;
    TPrinters& printers = Terminal("Thermal", {NetworkPrinter("Thermal", fake.Address())}, limits);
    QImage picture(8, 8, QImage::Format_RGB32);
    for (int ticket = 1; ticket <= 4; ++ticket)
        printers.PrintDocument(picture, "Order " + std::to_string(ticket), "Thermal", {});
    EXPECT_EQ(printers.EscPosSpooler().Waiting("Thermal"), 2u);
    // The test waits for three texts, more than the two refusals alone, before stopping the
    // printers.
    ModalWaitUntil([&] { return softErrors.Texts().size() >= 3; });
    StopAndShowSoftErrors();
    // Every refused print is named, not only the first.
    const auto texts = softErrors.Texts();
    for (const char* refused : {"Order 3", "Order 4"})
        EXPECT_NE(std::find(texts.begin(), texts.end(),
                            std::string("The printer Thermal has too many prints waiting: ") + refused +
                                " is not kept. Check the printer and print it again."),
                  texts.end())
            << refused;
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

// The listener never accepts, yet the system completes connections into its backlog and takes data
// into the buffers until they fill.
TEST_F(EscPosTest, StoppingDoesNotWaitOutAPrinterThatTakesNothing)
{
    // A printer that lets the connection in and never reads: the job fills the buffers and the
    // send waits for room.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // Binding to port 0 lets the system choose the port; getsockname reads it back for the
    // printer's address.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    TEscPosSpoolLimits limits;
    limits.timeouts.send = std::chrono::minutes(1);
    // With a one-minute send timeout, a stop that finishes within 10 s cannot come from the send
    // giving up.
    TPrinters& printers = Terminal("Thermal", {NetworkPrinter("Thermal", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)))}, limits);
    // 10 MB of raster, more than the connection's buffers hold.
    QImage tall(64, 16000, QImage::Format_RGB32);
    tall.fill(Qt::black);
    printers.PrintDocument(tall, "Long", "Thermal", {});
    // After 300 ms the job still counts as waiting, with its send held on full buffers.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(printers.EscPosSpooler().Waiting("Thermal"), 1u);

    const auto start = std::chrono::steady_clock::now();
    // Destroying the TPrinters stops its spooler, which must not wait out the blocked send.
    m_printers.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ::close(listener);
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

// Three terminals each print one order to a refusing printer, and each is replaced by the next,
// leaving its job on disk. The next start must print those three in order and once each. It also
// skips the file without a job's name, reports the unreadable .job once and leaves it, and removes
// the cut-off temporary file unprinted.
TEST_F(EscPosTest, PrintsStillWaitingAtTheEndArePrintedAfterTheNextStartInOrderAndOnce)
{
    TSoftErrorLog softErrors;
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    TFakeEscPosPrinter fake;
    fake.Refuse();
    TEscPosSpoolLimits limits;
    limits.firstRetry = limits.lastRetry = 20ms;
    const std::vector<TEscPosPrinter> thermal = {NetworkPrinter("Thermal", fake.Address())};
    for (int ticket = 1; ticket <= 3; ++ticket) {
        QImage picture(40, 10 * ticket, QImage::Format_RGB32);
        picture.fill(Qt::black);
        // Each Terminal call destroys the previous TPrinters, so each order ends unprinted.
        Terminal("Thermal", thermal, limits).PrintDocument(picture, "Order " + std::to_string(ticket), "Thermal", {});
    }
    // Each terminal above ended with its print unprinted; a job file that does not read stays.
    const std::string spool = m_store.DynamicDir() + kEscPosSpoolFolder + "/";
    // The name does not end in ".job", so the start neither reads nor reports it.
    testing::WriteFileBytes(spool + "00000000000000000002.job.junk", "ignored: not a job's name");
    testing::WriteFileBytes(spool + "00000000000000000009.job", "torn");
    // A job a kill cut off while it was written never had its name: it is not printed, and goes.
    testing::WriteFileBytes(spool + "00000000000000000004.job.~0badcafe", "Zentova ESC/POS job 1\nThermal\nOrder 4\n\x1b@\x1dv0");
    // The last terminal stops before the printer accepts, so its order reaches the printer only
    // through the next start.
    m_printers.reset();
    fake.Accept();
    TPrinters& printers = Terminal("Thermal", thermal, limits);
    ASSERT_TRUE(printers.EscPosSpooler().WaitIdle(10s));
    SetDamageReporter({});
    StopAndShowSoftErrors();

    const auto jobs = fake.Jobs();
    // Three jobs, not four: the cut-off Order 4 is never printed.
    ASSERT_EQ(jobs.size(), 3u);
    for (int ticket = 1; ticket <= 3; ++ticket)
        EXPECT_EQ(DecodeEscPos(jobs[ticket - 1].bytes).picture.height(), 10 * ticket * kEscPosWideDots / 40);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The printed jobs and the cut-off file are gone; only the junk file and the torn job remain.
    EXPECT_EQ(left, (std::vector<std::string>{"00000000000000000002.job.junk", "00000000000000000009.job"}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The print job \"" + spool + "00000000000000000009.job\" does not read and is not printed; it is left where it is.");
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

// Prints reach the printer even when the spool folder cannot hold them, and staff get one alert
// per stretch of failures. Orders 1 to 4 fail together and give one alert. Order 5 is kept. Order
// 6 fails again and gives a second alert.
TEST_F(EscPosTest, APrintThatCannotBeKeptOnDiskStillPrintsAndTheStaffAreTold)
{
    TSoftErrorLog softErrors;
    TFakeEscPosPrinter fake;
    TPrinters& printers = Terminal("Thermal", {NetworkPrinter("Thermal", fake.Address())});
    const std::string spool = m_store.DynamicDir() + kEscPosSpoolFolder;
    // A file at the folder's path makes every job file fail to be written.
    const auto breakSpool = [&] {
        std::filesystem::remove_all(spool);
        testing::WriteFileBytes(spool, "in the way");
    };
    QImage picture(8, 8, QImage::Format_RGB32);
    // A sale's four prints while the folder fails: one alert. Once the folder takes a print
    // again, the next failure is a new outage and is told again.
    breakSpool();
    for (int ticket = 1; ticket <= 4; ++ticket)
        printers.PrintDocument(picture, "Order " + std::to_string(ticket), "Thermal", {});
    // Restoring the folder lets Order 5 be kept, which ends the first stretch of failures.
    std::filesystem::remove(spool);
    std::filesystem::create_directory(spool);
    printers.PrintDocument(picture, "Order 5", "Thermal", {});
    breakSpool();
    printers.PrintDocument(picture, "Order 6", "Thermal", {});
    // All six prints arrive, including the five that were never kept on disk.
    ASSERT_TRUE(fake.WaitForJobs(6));
    ModalWaitUntil([&] { return softErrors.Texts().size() >= 2; });
    StopAndShowSoftErrors();
    const auto texts = softErrors.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("The print Order 1 for the printer Thermal could not be kept on disk (", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("The print Order 6 for the printer Thermal could not be kept on disk (", 0), 0u) << texts[1];
}

} // namespace
} // namespace zentova
