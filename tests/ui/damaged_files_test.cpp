// Damaged data files met by the real start-up and one sale on the sample restaurant with 200 past
// sales: whatever the damage, no record of the shop's data is lost (every record is still in the
// live file or in the copy kept beside it), the staff saw a warning naming the file, the offset
// and the copy, and the till went on selling.
#include "payment_steps.h"
#include "recording_printer.h"
#include "sample_shop_road.h"

#include "sales/menu_versions.h"
#include "sales/payment_types.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/transaction_scan.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "stock/stock_file.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    static const TFiles files = testing::SampleShopFiles({"--sales", "200"});
    return files;
}

void SetNumber(std::string& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

std::vector<TRecordSpan> SalesRecords(const std::string& bytes)
{
    return ScanTransBytes({bytes.begin(), bytes.end()}, TTransExtension::Present).records;
}

// The menu file with its one version stored as versions 1, 2 and 3.
std::string ThreeMenuVersions()
{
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
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(bytes[offset]); };
    while (at < bytes.size()) {
        at += 1 + byte(at);
        at += 2;
        at += 1 + byte(at);
        at += 8;
        while ((byte(at) | byte(at + 1) << 8) != 0xFFFF)
            at += 2 + 24;
        at += 2;
        ends.push_back(at);
    }
    return ends;
}

struct TCase {
    const char* name;
    std::string code;
    std::function<std::string(const std::string&)> damage;
    // Checks, after the sale, that the records of the file are where they should be.
    std::function<void(TTerminalFixture&, const std::string& original)> kept;
};

class DamagedFilesTest : public ::testing::Test {
protected:
    // Signs Anna in, sells a lager at table 3 and pays cash; true when the sale was saved.
    static bool SellALager(TTerminalFixture& terminal)
    {
        Tmfrm& main = terminal.Main();
        main.Settings().Record().gratuityPromptCashUpNow = false;
        if (terminal.Screen() == TScreenCode::Main)
            terminal.Press("mpsalesarea");
        if (terminal.Screen() != TScreenCode::Login)
            return false;
        for (char digit : std::string("123"))
            terminal.Press(QString("log%1btn").arg(digit));
        if (terminal.Screen() != TScreenCode::Table)
            return false;
        terminal.Press("tabtable3btn");
        terminal.Press("Cold Drinks");
        terminal.Press("Lager");
        const TSalePayment& payment = main.Payment();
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
        const bool paid = DrivePayment(terminal, payment,
                                       {cashIfAsked, Keypad(AmountTendered, {"5", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})},
                                       [&] { terminal.Press("salcashnowbtn"); });
        const TTransArray sales = ReadTransArray("DAT");
        return paid && !sales.empty() && sales[sales.size() - 1].user == "Anna" &&
               sales[sales.size() - 1].number == main.Tables().TransactionCounter();
    }

    void Run(const TCase& c)
    {
        SCOPED_TRACE(c.name);
        const std::string original = Shop().at(c.code);
        const std::string damaged = c.damage(original);
        ASSERT_NE(damaged, original);
        TTerminalSetup setup;
        for (const auto& [code, bytes] : Shop())
            setup.WithData(code, code == c.code ? damaged : bytes);
        TTerminalFixture terminal(setup);
        ASSERT_FALSE(terminal.Ended());
        TRecordingPrinter printer;
        terminal.Main().SetDocumentPrinter(&printer);

        const std::string path = DynCompat(c.code);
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
        EXPECT_TRUE(terminal.DataExists(c.code + ".dynamic.damaged"));
        EXPECT_EQ(terminal.ReadData(c.code + ".dynamic.damaged"), damaged) << "the copy is the whole file";
        c.kept(terminal, original);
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
    return [lost](TTerminalFixture& terminal, const std::string& original) {
        terminal.WriteData("DAT3", original);
        std::vector<std::uint32_t> expected = Numbers(ReadTransArray("DAT3"));
        ASSERT_EQ(expected.size(), 200u);
        for (auto index = lost.rbegin(); index != lost.rend(); ++index)
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(*index));
        std::vector<std::uint32_t> live = Numbers(ReadTransArray("DAT"));
        ASSERT_EQ(live.size(), expected.size() + 1);
        live.pop_back();
        EXPECT_EQ(live, expected);
    };
}

std::vector<std::size_t> From(std::size_t first, std::size_t last)
{
    std::vector<std::size_t> indexes;
    for (std::size_t i = first; i <= last; ++i)
        indexes.push_back(i);
    return indexes;
}

// The stock items of the original but `lost` of them are in the live stock and its saved file.
std::function<void(TTerminalFixture&, const std::string&)> StockKeptBut(std::size_t lost)
{
    return [lost](TTerminalFixture& terminal, const std::string& original) {
        terminal.WriteData("SCN3", original);
        stockarray before, saved;
        ReadStockFile("SCN3", before);
        ReadStockFile("SCN", saved);
        EXPECT_EQ(terminal.Main().Stock().Count(), before.size() - lost);
        ASSERT_EQ(saved.size(), before.size() - lost);
        for (std::size_t i = 0; i < saved.size(); ++i)
            EXPECT_EQ(saved[i].Name, before[i].Name);
    };
}

TEST_F(DamagedFilesTest, TheSalesFile)
{
    const auto recordAt = [](const std::string& bytes, std::size_t index) { return SalesRecords(bytes).at(index).start; };
    const TCase cases[] = {
        {"record 100's user name 65535 long", "DAT",
         [&](std::string bytes) {
             // Number, date, menu version, table, then the receipt header (string/1) before the user.
             const std::size_t at = recordAt(bytes, 99) + 4 + 8 + 4 + 1;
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
             SetNumber(bytes, 4, 0x7FFFFFFF, 4);
             return bytes;
         },
         SalesKeptBut({})},
        {"the line count of record 60 flipped", "DAT",
         [&](std::string bytes) {
             // Number, date, menu version, table, receipt header (string/1), user (string/2).
             std::size_t at = recordAt(bytes, 59) + 4 + 8 + 4 + 1;
             at += 1 + static_cast<unsigned char>(bytes[at]);
             at += 2 + (static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
             bytes[at] = static_cast<char>(~bytes[at]);
             bytes[at + 1] = static_cast<char>(~bytes[at + 1]);
             return bytes;
         },
         SalesKeptBut({59})},
    };
    for (const TCase& c : cases)
        Run(c);
}

TEST_F(DamagedFilesTest, TheOtherDataFiles)
{
    const TCase cases[] = {
        {"menu version 2 of 3 with a length of 2147483647", "SET",
         [](const std::string&) {
             std::string bytes = ThreeMenuVersions();
             const std::size_t block = (bytes.size() - 4) / 3;
             SetNumber(bytes, 4 + block + 12, 0x7FFFFFFF, 4);
             return bytes;
         },
         [](TTerminalFixture& terminal, const std::string&) {
             TMenuVersions& versions = terminal.Main().MenuVersions();
             EXPECT_EQ(versions.VersionList().size(), 3u);
             EXPECT_EQ(terminal.Main().Sales().currentVersion, 3u);
             // The next save keeps every version.
             terminal.Main().Sales().CheckSwapUnassigned(TSwapDirection::In);
             versions.SaveMenus(TListVersions::Yes, Now());
             terminal.Main().Sales().CheckSwapUnassigned(TSwapDirection::Out);
             tsmen scratch;
             TCategoryPrinters printers;
             TMenuVersions reread(scratch, printers);
             TDateTime savedAt = 0;
             reread.LoadMenus(savedAt, "SET", 2, TMakeDefault::No, TListVersions::Yes);
             EXPECT_EQ(reread.VersionList().size(), 4u);
             EXPECT_TRUE(terminal.WaitUntil([&] {
                 const auto& dialogs = terminal.Dialogs();
                 return std::any_of(dialogs.begin(), dialogs.end(), [](const auto& dialog) {
                     return dialog.Text.find("The menu is saved in a file that keeps the 3 versions") != std::string::npos;
                 });
             })) << "the save tells that it mended the file";
             EXPECT_EQ(scratch.currentVersion, 2u);
             EXPECT_GT(scratch.CategoryCount(), 1u);
         }},
        {"cut inside menu version 3 of 3", "SET",
         [](const std::string&) {
             const std::string bytes = ThreeMenuVersions();
             return bytes.substr(0, bytes.size() - 40);
         },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(terminal.Main().MenuVersions().VersionList().size(), 2u);
             EXPECT_EQ(terminal.Main().Sales().currentVersion, 2u);
         }},
        {"an end of batches changed", "SCN",
         [](std::string bytes) {
             bytes[StockItemEnds(bytes).at(9) - 2] = 5;
             return bytes;
         },
         StockKeptBut(0)},
        {"cut inside the last stock item", "SCN", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 7); },
         StockKeptBut(1)},
        {"settings cut inside their first fields", "CFG",
         // Inside field 7, after the receipt header and the five fields behind it.
         [](const std::string& bytes) { return bytes.substr(0, 1 + static_cast<unsigned char>(bytes[0]) + 5 + 1); },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(terminal.Main().Settings().Record().receiptHeader.substr(0, 19), "The Harbour Kitchen");
         }},
        {"the last user cut short", "USR", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 1); },
         [](TTerminalFixture& terminal, const std::string& original) {
             terminal.WriteData("USR3", original);
             TUsers all;
             all.LoadUsers("USR3");
             ASSERT_EQ(terminal.Main().Users().Users().size(), all.Users().size() - 1);
             for (std::size_t i = 0; i + 1 < all.Users().size(); ++i)
                 EXPECT_EQ(terminal.Main().Users().Users()[i].name, all.Users()[i].name);
         }},
        {"payment types counting 2147483647", "PAY",
         [](std::string bytes) {
             SetNumber(bytes, 0, 0x7FFFFFFF, 4);
             return bytes;
         },
         [](TTerminalFixture& terminal, const std::string&) {
             EXPECT_EQ(terminal.Main().PaymentTypes().Names(), (std::vector<std::string>{"Cash", "Card", "Voucher"}));
         }},
        {"a payment type name 65536 long", "PAY",
         [](std::string bytes) {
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

TEST_F(DamagedFilesTest, TemporaryFilesOfKilledSavesAreRemovedAtStartUp)
{
    TTerminalSetup setup;
    for (const auto& [code, bytes] : Shop())
        setup.WithData(code, bytes);
    setup.WithData("SCN.dynamic.~0a1b2c3d", "half a stock file");
    setup.WithData("SCN.dynamic.~backup", "not a save's file");
    TTerminalFixture terminal(setup);
    EXPECT_FALSE(terminal.DataExists("SCN.dynamic.~0a1b2c3d"));
    EXPECT_TRUE(terminal.DataExists("SCN.dynamic.~backup"));
    EXPECT_TRUE(terminal.DataExists("SCN"));
}

} // namespace
} // namespace zentova
