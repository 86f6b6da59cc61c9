// An ESC/POS printer behind a raw CUPS queue: the queue's socket backend carries the raster of a
// receipt, unchanged, to the fake thermal printer. The queue is made for the test and removed.
#include "printing/printers.h"
#include "printing/receipt_printing.h"
#include "printing/ui/document.h"

#include "common/run_program.h"
#include "printing/escpos_picture_check.h"
#include "printing/fake_escpos_printer.h"
#include "printing/fake_print_system.h"
#include "printing/receipt_fixture.h"
#include "store/data_store.h"
#include "store/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace zentova {
namespace {

using namespace testing;

// A raw queue (no driver) whose socket backend points at the port.
class TRawQueue {
public:
    // The queue name carries the process id, so tests running side by side each get a queue of
    // their own.
    explicit TRawQueue(int port) : m_name("ZentovaEscPos" + std::to_string(::getpid()))
    {
        // lpadmin adds the queue with a socket device at the fake printer's loopback port and
        // enables it through -E. Only exit status 0 counts as made.
        m_made = RunProgramAndWait("/usr/sbin/lpadmin", {"-p", m_name, "-v", "socket://127.0.0.1:" + std::to_string(port), "-E"},
                                   "/") == 0;
    }
    // Only a queue this object made is deleted, so a failed creation never removes a queue of the
    // same name.
    ~TRawQueue()
    {
        if (m_made)
            RunProgramAndWait("/usr/sbin/lpadmin", {"-x", m_name}, "/");
    }
    bool Made() const { return m_made; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    bool m_made;
};

TEST(EscPosRawQueueTest, AReceiptThroughARawQueueArrivesAsTheRenderedRaster)
{
    // The scratch folder's store is made current for the code under test. It is reset to null at
    // the end because it lives on this function's stack.
    TScratchFolder folder;
    TDataStore store(folder.Path());
    TDataStore::SetCurrent(&store);
    std::filesystem::create_directories(store.DynamicDir());
    TFakeEscPosPrinter fake;
    TRawQueue queue(fake.Port());
    ASSERT_TRUE(queue.Made());
    TEscPosPrinters file;
    // The single ESC/POS printer is reached by the queue's name and has a cutter, which the
    // decoded job must show as one cut.
    file.Put({"Thermal", TEscPosConnection::RawQueue, queue.Name(), kEscPosNarrowDots, TEscPosCutter::Cuts});
    file.Save();
    TSettings settings(TTerminalRole::Standalone, "TILL-1");
    settings.Record().Printer(TPrinterRole::Receipt).printerName = "Thermal";
    TCategoryPrinters categories;
    // SendRawQueueJob is what carries ESC/POS jobs into a raw queue.
    TPrinters printers(settings, categories, std::make_shared<TFakePrintSystem>(), SendRawQueueJob);
    printers.LoadEscPosPrinters();
    printers.RefreshPrinters();

    TReceiptFixture fixture;
    const transrec sale = TestTransaction({Line(kFood, kSteak), Line(kFood, kChips)});
    PrintReceipt(sale, fixture.renderer, fixture.context, printers);
    // The job crosses CUPS on its own time, so the test waits up to 30 seconds for one job to
    // arrive.
    ASSERT_TRUE(fake.WaitForJobs(1, std::chrono::seconds(30)));
    EXPECT_TRUE(printers.EscPosSpooler().WaitIdle(std::chrono::seconds(5)));
    // A printer behind a raw queue is expected to report no status.
    EXPECT_EQ(printers.EscPosSpooler().Status("Thermal"), kEscPosStatusUnknown);

    const auto printout = DecodeEscPos(fake.Jobs()[0].bytes);
    EXPECT_EQ(printout.error, "");
    EXPECT_EQ(printout.cuts, 1);
    // The receipt, rendered again with the printed-receipt options, must match the decoded picture
    // at the narrow dot width. This shows that the raster arrived unchanged.
    ExpectSamePicture(fixture.renderer.GetReceipt(sale, fixture.context, TReceiptOptions::PrintedReceipt()),
                      printout.picture, kEscPosNarrowDots);
    TDataStore::SetCurrent(nullptr);
}

} // namespace
} // namespace zentova
