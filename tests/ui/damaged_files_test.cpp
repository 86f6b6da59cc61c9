// Damaged data files met by the real start-up and one sale on the sample restaurant with 200 past
// sales: whatever the damage, no record of the shop's data is lost (every record is still in the
// live file or in the copy kept beside it), the staff saw a warning naming the file, the offset
// and the copy, and the till went on selling.
#include "../store/scratch_folder.h"
#include "payment_steps.h"
#include "recording_printer.h"
#include "sample_shop_road.h"
#include "settings_file.h"

#include "sales/menu_versions.h"
#include "sales/payment_types.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/transaction_scan.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "shell/fade_speed.h"
#include "stock/stock_file.h"
#include "stock/suppliers.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace zentova {
namespace {

using testing::DrivePayment;
using testing::Keypad;
using testing::TRecordingPrinter;
using testing::TStep;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using enum TKeypadPicture;

using TFiles = std::map<std::string, std::string>;

const TFiles& Shop()
{
    // Built once per process by the function-local static, with 200 past sales. Every case copies
    // its files from this map of file code to bytes.
    static const TFiles files = testing::SampleShopFiles({"--sales", "200"});
    return files;
}

// Writes value little-endian over bytes [at, at + width): byte i takes bits 8i to 8i + 7, so
// 0xFFFF at width 2 gives FF FF. The range must lie inside bytes.
void SetNumber(std::string& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

std::vector<TRecordSpan> SalesRecords(const std::string& bytes)
{
    // Each span's start is the offset of one sales record.
    return ScanTransBytes({bytes.begin(), bytes.end()}, TTransExtension::Present).records;
}

// The menu file with its one version stored as versions 1, 2 and 3.
std::string ThreeMenuVersions()
{
    // The menu file is a 4-byte version count followed by one block per version. Each block begins
    // with its 4-byte version number. The result is 4 + 3 × (size − 4) bytes.
    const std::string one = Shop().at("SET");
    std::string bytes = one.substr(0, 4);
    SetNumber(bytes, 0, 3, 4);
    for (std::uint32_t version = 1; version <= 3; ++version) {
        std::string block = one.substr(4);
        SetNumber(block, 0, version, 4);
        bytes += block;
    }
    return bytes;
}

// Stock item end offsets of the stock file, read by its own layout.
std::vector<std::size_t> StockItemEnds(const std::string& bytes)
{
    // Walks undamaged bytes only: it reads past the end if a length or end mark is wrong.
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(bytes[offset]); };
    while (at < bytes.size()) {
        // A string with a one-byte length: a length byte of 5 moves at on by 6.
        at += 1 + byte(at);
        at += 2;
        at += 1 + byte(at);
        at += 8;
        // Batches of 2 + 24 bytes follow until a two-byte little-endian 0xFFFF end mark, which is
        // included in the item.
        while ((byte(at) | byte(at + 1) << 8) != 0xFFFF)
            at += 2 + 24;
        at += 2;
        ends.push_back(at);
    }
    return ends;
}

// One damage case. code names the data file. damage turns the original bytes into the damaged
// ones. An empty original means the sample restaurant's file for that code.
struct TCase {
    const char* name;
    std::string code;
    std::function<std::string(const std::string&)> damage;
    // Checks, after the sale, that the records of the file are where they should be.
    std::function<void(TTerminalFixture&, const std::string& original)> kept;
    // The file before the damage, for the files the sample restaurant has none of.
    std::string original = {};
};

class DamagedFilesTest : public ::testing::Test {
protected:
    // Signs Anna in, sells a lager at table 1 (settings back at their defaults have only that one)
    // and pays cash; true when the sale was saved.
    static bool SellALager(TTerminalFixture& terminal)
    {
        Tmfrm& main = terminal.Main();
        // Changed in the live record only: the settings file is not written here.
        main.Settings().Record().gratuityPromptCashUpNow = false;
        if (terminal.Screen() == TScreenCode::Main)
            terminal.Press("mpsalesarea");
        // Each screen step that does not arrive returns false, so a damaged file that stops the
        // flow fails the check instead of pressing on the wrong screen.
        if (terminal.Screen() != TScreenCode::Login)
            return false;
        // The PIN is keyed one digit button at a time.
        for (char digit : std::string("123"))
            terminal.Press(QString("log%1btn").arg(digit));
        if (terminal.Screen() != TScreenCode::Table)
            return false;
        terminal.Press("tabtable1btn");
        terminal.Press("Cold Drinks");
        terminal.Press("Lager");
        const TSalePayment& payment = main.Payment();
        // When the type prompt is shown it takes Cash, or the first type if Cash is missing. When
        // no prompt is shown, the step passes only if the keypad already asks for the amount
        // tendered.
        const TStep cashIfAsked = [&payment] {
            TPaymentTypePrompt* prompt = payment.Panel().TypePrompt();
            if (prompt->isVisible()) {
                for (TClickArea* label : prompt->Labels())
                    if (label->text() == "Cash") {
                        label->Click();
                        return true;
                    }
                prompt->Labels().front()->Click();
                return true;
            }
            TTouchKeypadPanel* keypad = ActiveTouchKeypad();
            return keypad && keypad->State().Options().picture == AmountTendered;
        };
        // Tenders 50 ("5", "0", then Y) and confirms the cash-up. The last argument starts the
        // payment by pressing the cash-now button.
        const bool paid = DrivePayment(terminal, payment,
                                       {cashIfAsked, Keypad(AmountTendered, {"5", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})},
                                       [&] { terminal.Press("salcashnowbtn"); });
        const TTransArray sales = ReadTransArray("DAT");
        // The sale counts as saved only if the file's last record is the new one: its user matches
        // and its number equals the table counter.
        return paid && !sales.empty() && sales[sales.size() - 1].user == "Anna" &&
               sales[sales.size() - 1].number == main.Tables().TransactionCounter();
    }

    void Run(const TCase& c)
    {
        SCOPED_TRACE(c.name);
        const std::string original = c.original.empty() ? Shop().at(c.code) : c.original;
        const std::string damaged = c.damage(original);
        // Damage that changes nothing would test nothing.
        ASSERT_NE(damaged, original);
        TTerminalSetup setup;
        // Every sample file goes in, with the damaged one swapped in for the case's code.
        for (const auto& [code, bytes] : Shop())
            setup.WithData(code, code == c.code ? damaged : bytes);
        // Added again for codes the sample restaurant has no file for, such as SDF and PER, which
        // the loop above never meets.
        setup.WithData(c.code, damaged);
        TTerminalFixture terminal(setup);
        ASSERT_FALSE(terminal.Ended());
        TRecordingPrinter printer;
        terminal.Main().SetDocumentPrinter(&printer);

        const std::string path = DynCompat(c.code);
        // The warning must name the live file in quotes, the phrase "is damaged at byte" and the
        // quoted .damaged copy.
        const auto warned = [&] {
            for (const auto& dialog : terminal.Dialogs())
                if (dialog.Title == "Warning" && dialog.Text.find("\"" + path + "\" is damaged at byte ") != std::string::npos &&
                    dialog.Text.find("\"" + path + ".damaged\"") != std::string::npos)
                    return true;
            return false;
        };
        // Damage found while starting is told before the first screen is used; the sales file's
        // damage is found by the sale's append.
        if (c.code != "DAT") {
            EXPECT_TRUE(terminal.WaitUntil(warned)) << "no warning about " << path << " at start";
        }
        EXPECT_TRUE(SellALager(terminal));
        EXPECT_TRUE(terminal.WaitUntil(warned)) << "no warning about " << path;
        // The copy beside the live file holds the damaged bytes whole, so nothing that was read
        // past is lost.
        EXPECT_TRUE(terminal.DataExists(c.code + ".dynamic.damaged"));
        EXPECT_EQ(terminal.ReadData(c.code + ".dynamic.damaged"), damaged) << "the copy is the whole file";
        c.kept(terminal, original);
        // Detached before the local printer goes out of scope.
        terminal.Main().SetDocumentPrinter(nullptr);
    }
};

std::vector<std::uint32_t> Numbers(const TTransArray& sales)
{
    std::vector<std::uint32_t> numbers;
    for (const transrec& sale : sales)
        numbers.push_back(sale.number);
    return numbers;
}

// The sales of the original file but those listed, followed by the new sale, are in the live file.
std::function<void(TTerminalFixture&, const std::string&)> SalesKeptBut(std::vector<std::size_t> lost)
{
    // The original goes into DAT3 so the same reader parses it. Its 200 numbers are the list to
    // compare against.
    return [lost](TTerminalFixture& terminal, const std::string& original) {
        terminal.WriteData("DAT3", original);
        std::vector<std::uint32_t> expected = Numbers(ReadTransArray("DAT3"));
        ASSERT_EQ(expected.size(), 200u);
        // lost must be in ascending order. Erasing from the highest index down keeps the lower
        // indexes valid.
        for (auto index = lost.rbegin(); index != lost.rend(); ++index)
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(*index));
        std::vector<std::uint32_t> live = Numbers(ReadTransArray("DAT"));
        // One more than expected: the new sale, dropped before comparing.
        ASSERT_EQ(live.size(), expected.size() + 1);
        live.pop_back();
        EXPECT_EQ(live, expected);
    };
}

// Both ends included: From(149, 199) gives 51 indexes.
std::vector<std::size_t> From(std::size_t first, std::size_t last)
{
    std::vector<std::size_t> indexes;
    for (std::size_t i = first; i <= last; ++i)
        indexes.push_back(i);
    return indexes;
}

// The stock items of the original but those at the `lost` indexes (counted from the end when
// negative) are in the live stock and its saved file, in order and whole.
std::function<void(TTerminalFixture&, const std::string&)> StockKeptBut(std::vector<std::ptrdiff_t> lost)
{
    return [lost](TTerminalFixture& terminal, const std::string& original) {
        terminal.WriteData("SCN3", original);
        stockarray before, saved;
        ReadStockFile("SCN3", before);
        ReadStockFile("SCN", saved);
        std::vector<std::size_t> gone;
        for (std::ptrdiff_t index : lost)
            gone.push_back(static_cast<std::size_t>(index < 0 ? static_cast<std::ptrdiff_t>(before.size()) + index : index));
        // Sorted in descending order so each erase leaves the indexes still to come in place.
        std::sort(gone.rbegin(), gone.rend());
        for (std::size_t index : gone)
            before.erase(before.begin() + static_cast<std::ptrdiff_t>(index));
        // The stock in memory and the saved SCN file both hold exactly the kept items.
        EXPECT_EQ(terminal.Main().Stock().Count(), before.size());
        ASSERT_EQ(saved.size(), before.size());
        for (std::size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(saved[i].Name, before[i].Name);
            EXPECT_EQ(saved[i].Supplier, before[i].Supplier);
            // The sale took from some quantities; every batch is still there with its price.
            ASSERT_EQ(saved[i].Batches.size(), before[i].Batches.size()) << saved[i].Name;
            for (std::size_t j = 0; j < saved[i].Batches.size(); ++j)
                EXPECT_EQ(saved[i].Batches[j].UnitPrice, before[i].Batches[j].UnitPrice) << saved[i].Name;
        }
    };
}

// The sample restaurant's supplier file: its store and three suppliers.
std::string SupplierFile()
{
    testing::TScratchFolder folder;
    TDataStore store(folder.Path() + "program/", folder.Path() + "tmp/");
    // Made current so that SaveSupermen writes into the scratch folder. It is cleared again before
    // the folder is destroyed.
    TDataStore::SetCurrent(&store);
    tsupermen supermen;
    supermen.store = {"The Harbour Kitchen", "1 Quay\r\nHarbour Town", "Mo", "555 0101", "", "kitchen@harbour.example"};
    supermen.suppliers = {{"Miller & Sons", "Mill Lane", "Bob", "1", "2", "bob@mill.example"},
                          {"Dairy Co", "", "", "", "", ""},
                          {"Green Grocers", "Market 4", "Cy", "7", "", ""}};
    SaveSupermen(supermen);
    const std::string bytes = testing::ReadFileBytes(DynCompat(kSupplierFile));
    TDataStore::SetCurrent(nullptr);
    return bytes;
}

TEST_F(DamagedFilesTest, TheSalesFile)
{
    // The start offset of the record at a zero-based index: index 99 is record 100.
    const auto recordAt = [](const std::string& bytes, std::size_t index) { return SalesRecords(bytes).at(index).start; };
    const TCase cases[] = {
        {"record 100's user name 65535 long", "DAT",
         [&](std::string bytes) {
             // Number, date, menu version, table, then the receipt header (string/1) before the user.
             const std::size_t at = recordAt(bytes, 99) + 4 + 8 + 4 + 1;
             // at is the receipt header's length byte. Skipping 1 plus that length reaches the
             // user name's two-byte length, which becomes 0xFFFF.
             SetNumber(bytes, at + 1 + static_cast<unsigned char>(bytes[at]), 0xFFFF, 2);
             return bytes;
         },
         SalesKeptBut({99})},
        {"cut inside record 150", "DAT", [&](const std::string& bytes) { return bytes.substr(0, recordAt(bytes, 149) + 25); },
         SalesKeptBut(From(149, 199))},
        {"cut inside record 2", "DAT", [&](const std::string& bytes) { return bytes.substr(0, recordAt(bytes, 1) + 3); },
         SalesKeptBut(From(1, 199))},
        {"a header counting 2147483647 sales", "DAT",
         [](std::string bytes) {
             // The four-byte sales count at offset 4 is not trusted: every record is kept.
             SetNumber(bytes, 4, 0x7FFFFFFF, 4);
             return bytes;
         },
         SalesKeptBut({})},
        {"the line count of record 60 flipped", "DAT",
         [&](std::string bytes) {
             // Number, date, menu version, table, receipt header (string/1), user (string/2).
             std::size_t at = recordAt(bytes, 59) + 4 + 8 + 4 + 1;
             at += 1 + static_cast<unsigned char>(bytes[at]);
             // Skips the user name, whose length takes two bytes, and lands on the line count.
             // Both of its bytes are inverted below.
             at += 2 + (static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
             bytes[at] = static_cast<char>(~bytes[at]);
             bytes[at + 1] = static_cast<char>(~bytes[at + 1]);
             return bytes;
         },
         SalesKeptBut({59})},
    };
    // Each case gets a fresh terminal inside Run.
    for (const TCase& c : cases)
        Run(c);
}

TEST_F(DamagedFilesTest, TheOtherDataFiles)
{
    const TCase cases[] = {
        {"menu version 2 of 3 with a length of 2147483647", "SET",
         [](const std::string&) {
             std::string bytes = ThreeMenuVersions();
             // With the count taking 4 bytes, each of the three equal blocks is (size − 4) / 3
             // long. Offset 4 + block + 12 is 12 bytes into version 2: for a 1000-byte block, byte
             // 1016.
             const std::size_t block = (bytes.size() - 4) / 3;
             SetNumber(bytes, 4 + block + 12, 0x7FFFFFFF, 4);
             return bytes;
         },
         [](TTerminalFixture& terminal, const std::string&) {
             TMenuVersions& versions = terminal.Main().MenuVersions();
             EXPECT_EQ(versions.VersionList().size(), 3u);
             // All three versions are still listed, and the highest is current.
             EXPECT_EQ(terminal.Main().Sales().currentVersion, 3u);
             // The next save keeps every version.
             terminal.Main().Sales().CheckSwapUnassigned(TSwapDirection::In);
             versions.SaveMenus(TListVersions::Yes, Now());
             terminal.Main().Sales().CheckSwapUnassigned(TSwapDirection::Out);
             tsmen scratch;
             TCategoryPrinters printers;
             TMenuVersions reread(scratch, printers);
             TDateTime savedAt = 0;
             // Reads the saved file back into a separate, empty menu, asking for version 2.
             reread.LoadMenus(savedAt, "SET", 2, TMakeDefault::No, TListVersions::Yes);
             // Four versions: the three kept plus the one this save wrote.
             EXPECT_EQ(reread.VersionList().size(), 4u);
             EXPECT_TRUE(terminal.WaitUntil([&] {
                 const auto& dialogs = terminal.Dialogs();
                 return std::any_of(dialogs.begin(), dialogs.end(), [](const auto& dialog) {
                     return dialog.Text.find("The menu is saved in a file that keeps the 3 versions") != std::string::npos;
                 });
             })) << "the save tells that it mended the file";
             // Version 2 was read whole despite its damaged length: it is current and holds more
             // than one category.
             EXPECT_EQ(scratch.currentVersion, 2u);
             EXPECT_GT(scratch.CategoryCount(), 1u);
         }},
        {"cut inside menu version 3 of 3", "SET",
         [](const std::string&) {
             const std::string bytes = ThreeMenuVersions();
             // Cutting 40 bytes off the end falls inside version 3, so versions 1 and 2 remain and
             // version 2 becomes current.
             return bytes.substr(0, bytes.size() - 40);
         },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(terminal.Main().MenuVersions().VersionList().size(), 2u);
             EXPECT_EQ(terminal.Main().Sales().currentVersion, 2u);
         }},
        {"an end of batches changed", "SCN",
         [](std::string bytes) {
             // The byte two before item 10's end is the low byte of its 0xFFFF end mark. Setting
             // it to 5 leaves a mark of 0xFF05, and no item is lost.
             bytes[StockItemEnds(bytes).at(9) - 2] = 5;
             return bytes;
         },
         StockKeptBut({})},
        {"cut inside the last stock item", "SCN", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 7); },
         StockKeptBut({-1})},
        {"an end mark 0x0001 after the first batch", "SCN",
         [](std::string bytes) {
             // The first item with one batch: its end mark then reads as batch number 1.
             const std::vector<std::size_t> ends = StockItemEnds(bytes);
             // Starting at i = 1 means the first item is never chosen. The fields before the
             // batches are skipped the way StockItemEnds skips them.
             for (std::size_t i = 1; i < ends.size(); ++i) {
                 std::size_t at = ends[i - 1];
                 at += 1 + static_cast<unsigned char>(bytes[at]) + 2;
                 at += 1 + static_cast<unsigned char>(bytes[at]) + 8;
                 // 2 + 24 + 2 = 28 bytes left means exactly one batch and the end mark.
                 if (ends[i] - at == 2 + 24 + 2) {
                     SetNumber(bytes, ends[i] - 2, 1, 2);
                     break;
                 }
             }
             return bytes;
         },
         StockKeptBut({})},
        {"the first item's name 255 long", "SCN",
         [](std::string bytes) {
             // The file's first byte is the first item's name length. At 255, only that item is
             // lost.
             bytes[0] = static_cast<char>(0xFF);
             return bytes;
         },
         StockKeptBut({0})},
        {"16 bytes flipped at the start of item 20", "SCN",
         [](std::string bytes) {
             // ends[18] is the end of the 19th item, so the flipped bytes start item 20, index 19.
             const std::size_t at = StockItemEnds(bytes).at(18);
             for (std::size_t i = at; i < at + 16; ++i)
                 bytes[i] = static_cast<char>(~bytes[i]);
             return bytes;
         },
         StockKeptBut({19})},
        {"a receipt header length of 255", "CFG",
         [](std::string bytes) {
             // The first byte of the settings file is the receipt header's length.
             bytes[0] = static_cast<char>(0xFF);
             return bytes;
         },
         [](TTerminalFixture& terminal, const std::string&) {
             // Nothing read out of place is taken: every setting keeps its default.
             const TSettingsRecord defaults;
             EXPECT_EQ(terminal.Main().Settings().Record().numberOfTables, defaults.numberOfTables);
             EXPECT_EQ(terminal.Main().Settings().Record().receiptHeader, defaults.receiptHeader);
         }},
        {"suppliers cut inside the last", "SDF", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 4); },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(CreateSUList(terminal.Main().Suppliers()), (std::vector<std::string>{"Miller & Sons", "Dairy Co"}));
             EXPECT_EQ(terminal.Main().Suppliers().store.name, "The Harbour Kitchen");
         },
         SupplierFile()},
        {"a supplier file with a picture length of 2147483647", "SDF",
         [](std::string bytes) {
             // After the store, billing and end-message records (six strings each).
             std::size_t at = 0;
             for (int record = 0; record < 3; ++record)
                 for (int width : {1, 2, 1, 1, 1, 2}) {
                     std::size_t length = static_cast<unsigned char>(bytes[at]);
                     if (width == 2)
                         length |= static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
                     at += static_cast<std::size_t>(width) + length;
                 }
             SetNumber(bytes, at, 0x7FFFFFFF, 4);
             return bytes;
         },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(CreateSUList(terminal.Main().Suppliers()),
                       (std::vector<std::string>{"Miller & Sons", "Dairy Co", "Green Grocers"}));
         },
         SupplierFile()},
        {"an empty supplier file", "SDF", [](const std::string&) { return std::string(); },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_TRUE(terminal.Main().Suppliers().suppliers.empty());
         },
         SupplierFile()},
        {"a fade speed file of 5 bytes", "PER", [](const std::string& bytes) { return bytes.substr(0, 5); },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(terminal.Main().FadeSpeed().Choice, TFadeChoice::Automatic);
         },
         std::string("\0\0\0\0\0\0\x1C\x40\x01", 9)},
        {"settings cut inside their first fields", "CFG",
         // Inside field 7, after the receipt header and the five fields behind it.
         [](const std::string& bytes) { return bytes.substr(0, 1 + static_cast<unsigned char>(bytes[0]) + 5 + 1); },
         [](TTerminalFixture& terminal, const std::string&) {
             // The part of the receipt header read before the cut is kept.
             EXPECT_EQ(terminal.Main().Settings().Record().receiptHeader.substr(0, 19), "The Harbour Kitchen");
         }},
        {"the last user cut short", "USR", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 1); },
         [](TTerminalFixture& terminal, const std::string& original) {
             // The original goes into USR3 and is read with the same loader, giving the list to
             // compare against.
             terminal.WriteData("USR3", original);
             TUsers all;
             all.LoadUsers("USR3");
             ASSERT_EQ(terminal.Main().Users().Users().size(), all.Users().size() - 1);
             for (std::size_t i = 0; i + 1 < all.Users().size(); ++i)
                 EXPECT_EQ(terminal.Main().Users().Users()[i].name, all.Users()[i].name);
         }},
        {"payment types counting 2147483647", "PAY",
         [](std::string bytes) {
             // The four-byte type count at offset 0 is not trusted: the three types are still
             // read.
             SetNumber(bytes, 0, 0x7FFFFFFF, 4);
             return bytes;
         },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(terminal.Main().PaymentTypes().Names(), (std::vector<std::string>{"Cash", "Card", "Voucher"}));
         }},
        {"a payment type name 65536 long", "PAY",
         [](std::string bytes) {
             // A name length of 0x10000 is written at offset 16. Only the first type, read before
             // it, survives.
             SetNumber(bytes, 4 + 4 + 4 + 4, 0x10000, 4);
             return bytes;
         },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(terminal.Main().PaymentTypes().Names(), (std::vector<std::string>{"Cash"}));
         }},
    };
    for (const TCase& c : cases)
        Run(c);
}

TEST_F(DamagedFilesTest, DataFilesThatAreNotFilesOrAreLinksAreSetAsideAndNamedAtStart)
{
    TTerminalSetup setup;
    for (const auto& [code, bytes] : Shop())
        setup.WithData(code, bytes);
    setup.WithPreparedFolder([](const QString& programDir) {
        // Three kinds of non-file: SDF.dynamic is a folder, PER.dynamic a link to a device and
        // NSC.dynamic a link to a folder.
        const std::filesystem::path dynamic = programDir.toStdString() + "/dynamic";
        std::filesystem::create_directories(dynamic / "SDF.dynamic");
        std::filesystem::create_symlink("/dev/zero", dynamic / "PER.dynamic");
        std::filesystem::create_directory_symlink("/tmp", dynamic / "NSC.dynamic");
    });
    TTerminalFixture terminal(setup);
    ASSERT_FALSE(terminal.Ended());
    // A link is never data, whatever it names.
    const std::string link = " of the data folder is a link to another place, and the program never reads or writes "
                             "through a link. ";
    const struct {
        const char* code;
        std::string problem;
    } entries[] = {{"SDF", " is a folder, not a file, so it can be neither read nor saved. "},
                   {"PER", link},
                   {"NSC", link}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.code);
        const std::string path = DynCompat(entry.code);
        // The warning text must match exactly, not just contain the path.
        const std::string text = "The data file \"" + path + "\"" + entry.problem + "It was put aside as \"" + path +
                                 ".damaged\" and the program starts without it.";
        EXPECT_TRUE(terminal.WaitUntil([&] {
            const auto& dialogs = terminal.Dialogs();
            return std::any_of(dialogs.begin(), dialogs.end(),
                               [&](const auto& dialog) { return dialog.Title == "Warning" && dialog.Text == text; });
        })) << text;
        // symlink_status looks at the moved entry itself, so a moved link counts even though it is
        // not followed.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path + ".damaged")));
    }
    // The links themselves moved; what they point at is untouched.
    EXPECT_TRUE(std::filesystem::is_symlink(DynCompat("PER") + ".damaged"));
    EXPECT_TRUE(std::filesystem::is_directory("/tmp"));
    // The till still sells after all three were set aside.
    EXPECT_TRUE(SellALager(terminal));
}

// A client terminal and a browser-ordering instance use the data folder the server terminal
// keeps: a file there that does not read (damaged, or not a file at all) is named to the staff
// on the first screen and the client goes on with what reads, but it moves nothing aside, keeps
// no copy there and never saves over the file, not even after a sale.
TEST_F(DamagedFilesTest, ClientsStartWithWhatReadsAndLeaveTheServersFilesAlone)
{
    namespace fs = std::filesystem;
    // The default settings file, whose tail the printer-options case cuts.
    const std::string settings = testing::SettingsFile();
    struct TClientCase {
        const char* name;
        const char* code;
        // The damaged file's bytes; none: `prepare` puts something else in its place.
        std::function<std::string()> damaged;
        std::function<void(const fs::path& file)> prepare = {};
        bool browserOrdering = false;
    };
    const TClientCase cases[] = {
        {"a supplier file that is a folder", "SDF", {}, [](const fs::path& file) { fs::create_directories(file); }},
        {"a fade speed file that links to a device", "PER", {},
         [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
        {"a receipt header length of 255", "CFG",
         [] {
             std::string bytes = Shop().at("CFG");
             bytes[0] = static_cast<char>(0xFF);
             return bytes;
         }},
        {"settings cut inside the printer options", "CFG",
         [&] { return settings.substr(0, settings.size() - (1 + 1 + 68 + 4) - 6 * 6 + 9); }},
        {"16 stock bytes flipped at item 20", "SCN",
         [] {
             std::string bytes = Shop().at("SCN");
             const std::size_t at = StockItemEnds(bytes).at(18);
             for (std::size_t i = at; i < at + 16; ++i)
                 bytes[i] = static_cast<char>(~bytes[i]);
             return bytes;
         }},
        {"the last user cut short", "USR", [] { return Shop().at("USR").substr(0, Shop().at("USR").size() - 1); }},
        {"a browser-ordering instance with a supplier file that is a folder", "SDF", {},
         [](const fs::path& file) { fs::create_directories(file); }, true},
    };
    for (const TClientCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTerminalSetup setup;
        // "html" starts the client as a browser-ordering instance.
        setup.WithArguments(c.browserOrdering ? std::vector<std::string>{"client", "html"}
                                              : std::vector<std::string>{"client"});
        // The damaged code is left out here, so its place holds only the damaged bytes or what
        // prepare makes.
        for (const auto& [code, bytes] : Shop())
            if (code != c.code)
                setup.WithData(code, bytes);
        const std::string damaged = c.damaged ? c.damaged() : std::string();
        if (c.damaged)
            setup.WithData(c.code, damaged);
        else
            setup.WithPreparedFolder([&](const QString& programDir) {
                fs::create_directories(programDir.toStdString() + "/dynamic");
                c.prepare(programDir.toStdString() + "/dynamic/" + c.code + ".dynamic");
            });
        TTerminalFixture terminal(setup);
        ASSERT_FALSE(terminal.Ended());
        // A client must neither end nor restart because of a damaged file.
        ASSERT_FALSE(terminal.Restarted());
        const std::string path = DynCompat(c.code);
        // No .damaged entry may exist beside the file. The file keeps its damaged bytes, or stays
        // a folder or link.
        const auto untouched = [&] {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".damaged"))) << "the client moved or copied it";
            if (c.damaged)
                EXPECT_EQ(terminal.ReadData(c.code), damaged) << "the client saved over it";
            else
                EXPECT_TRUE(fs::is_directory(path) || fs::is_symlink(path)) << "the client replaced it";
        };
        untouched();
        // A browser-ordering instance is checked only for leaving the file alone: no warning and
        // no sale.
        if (c.browserOrdering)
            continue;
        EXPECT_TRUE(terminal.WaitUntil([&] {
            const auto& dialogs = terminal.Dialogs();
            return std::any_of(dialogs.begin(), dialogs.end(), [&](const auto& dialog) {
                // Either phrase is accepted: one for a file that reads in part, the other for one
                // that does not read at all.
                return dialog.Title == "Warning" && dialog.Text.find("\"" + path + "\"") != std::string::npos &&
                       (dialog.Text.find("This terminal does not save over it") != std::string::npos ||
                        dialog.Text.find("This terminal starts without it") != std::string::npos);
            });
        })) << "no warning about " << path;
        EXPECT_TRUE(SellALager(terminal));
        // Checked again after the sale, which is when a save could have written over the file.
        untouched();
    }
}

TEST_F(DamagedFilesTest, TemporaryFilesOfKilledSavesAreRemovedAtStartUp)
{
    TTerminalSetup setup;
    for (const auto& [code, bytes] : Shop())
        setup.WithData(code, bytes);
    // A file whose suffix follows ~ as a save's temporary file would is removed at start-up. The
    // one ending in ~backup is not such a file and stays.
    setup.WithData("SCN.dynamic.~0a1b2c3d", "half a stock file");
    setup.WithData("SCN.dynamic.~backup", "not a save's file");
    TTerminalFixture terminal(setup);
    EXPECT_FALSE(terminal.DataExists("SCN.dynamic.~0a1b2c3d"));
    EXPECT_TRUE(terminal.DataExists("SCN.dynamic.~backup"));
    EXPECT_TRUE(terminal.DataExists("SCN"));
}

} // namespace
} // namespace zentova
