// Entry and "Don't Save" of the settings screens, and the two receipt header lines.
#include "store/settings_screens.h"

#include "store/number_of_tables.h"

#include "scratch_folder.h"
#include "store/data_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace zentova {
namespace {

using testing::TScratchFolder;

// SplitHeader returns only the first two lines, breaking at "\r\n" or a bare "\n"; an empty line
// stays empty, a missing second line is empty, and a third line is dropped.
TEST(HeaderLinesTest, TheHeaderSplitsIntoItsFirstTwoLines)
{
    const struct {
        std::string header;
        THeaderLines lines;
    } cases[] = {
        {"Corner Cafe\r\nHigh Street\r\n", {"Corner Cafe", "High Street"}},
        {"No Store Name", {"No Store Name", ""}},
        {"", {"", ""}},
        {"One\r\n\r\n", {"One", ""}},
        {"\r\nTwo\r\n", {"", "Two"}},
        {"Unix\nBreaks\n", {"Unix", "Breaks"}},
        {"A\r\nB\r\nC\r\n", {"A", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(SplitHeader(c.header), c.lines);
    }
}

TEST(HeaderLinesTest, TwoLinesAreStoredAsFourPartsAndComeBack)
{
    const THeaderLines lines{"Corner Cafe", "High Street"};
    // JoinHeader ends each of the two lines with "\r\n", so two lines become four parts: line,
    // break, line, break.
    EXPECT_EQ(JoinHeader(lines), "Corner Cafe\r\nHigh Street\r\n");
    EXPECT_EQ(SplitHeader(JoinHeader(lines)), lines);
}

class SettingsScreensTest : public ::testing::Test {
protected:
    // Points the process-wide data store at a scratch folder, records the table count handed to
    // each order-list rebuild, and loads from the empty folder; the rebuild that first load makes
    // is cleared so each test sees only its own.
    SettingsScreensTest()
    {
        TDataStore::SetCurrent(&m_store);
        m_settings.SetOrderListHook([this](int tables) { m_rebuilds.push_back(tables); });
        m_settings.LoadCfg();
        m_rebuilds.clear();
    }
    // Clears the current store before m_store is destroyed, so nothing reaches it through a stale
    // pointer.
    ~SettingsScreensTest() override { TDataStore::SetCurrent(nullptr); }

    // The settings as the next start would find them.
    TSettingsRecord Reloaded()
    {
        // A fresh TSettings reads the file, so the result shows what reached disk rather than what
        // sits in memory.
        TSettings next;
        next.LoadCfg();
        return next.Record();
    }

    // Declared before m_store, whose paths are built from it, so it is constructed first.
    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
    TSettings m_settings;
    std::vector<int> m_rebuilds;
};

TEST_F(SettingsScreensTest, DontSaveOnTheReceiptScreenPutsEveryValueBack)
{
    m_settings.Change([](TSettingsRecord& r) {
        r.receiptHeader = "Corner Cafe\r\nHigh Street\r\n";
        r.gratuityPromptCashUpNow = true;
        r.gratuityPromptCashUpLater = false;
        r.numberOfTables = 20;
    });
    // The snapshot taken before entry is what Don't Save must bring back, in memory and in the
    // file.
    const TSettingsRecord before = m_settings.Record();
    const TReceiptScreenEntry entry = EnterReceiptScreen(m_settings);
    EXPECT_EQ(entry.lines, (THeaderLines{"Corner Cafe", "High Street"}));

    // Each change is saved as it is made.
    m_settings.Change([](TSettingsRecord& r) {
        r.gratuityPromptCashUpNow = false;
        r.gratuityPromptCashUpLater = true;
        r.rounding = TRounding::Nearest10Cents;
        r.alwaysRoundDown = true;
        r.receiptFont = TReceiptFont(TFontDescription{"Courier New", 14, 400});
        r.receiptHeader = "Other\r\n\r\n";
    });
    // Rebuilds the order list with 5; restoring rebuilds again with 20, giving the recorded {5,
    // 20}.
    m_settings.ApplyNumberOfTables(5);
    // Shows the earlier change was already saved before the screen is left.
    EXPECT_FALSE(Reloaded().gratuityPromptCashUpNow);

    RestoreReceiptScreen(m_settings, entry);
    EXPECT_EQ(m_settings.Record(), before);
    EXPECT_EQ(Reloaded(), before);
    EXPECT_EQ(m_rebuilds, (std::vector<int>{5, 20}));
}

TEST_F(SettingsScreensTest, LeavingTheReceiptScreenStoresTheJoinedHeader)
{
    EnterReceiptScreen(m_settings);
    KeepReceiptScreen(m_settings, {"Corner Cafe", "High Street"});
    EXPECT_EQ(Reloaded().receiptHeader, "Corner Cafe\r\nHigh Street\r\n");
}

// Restoring touches only prices-include-VAT, registered-for-VAT, rate and display name; the
// rounding change survives, so the expected record is the defaults plus that one change.
TEST_F(SettingsScreensTest, DontSaveOnTheVatScreenPutsTheFourValuesBack)
{
    const TVatScreenEntry entry = EnterVatScreen(m_settings);
    m_settings.Change([](TSettingsRecord& r) {
        r.pricesIncludeVat = false;
        r.registeredForVat = false;
        r.vatRate = 20;
        r.vatDisplayName = "GST";
        r.rounding = TRounding::Nearest10Cents; // not the VAT screen's
    });
    RestoreVatScreen(m_settings, entry);

    TSettingsRecord expected;
    expected.rounding = TRounding::Nearest10Cents;
    EXPECT_EQ(m_settings.Record(), expected);
    EXPECT_EQ(Reloaded(), expected);
}

TEST_F(SettingsScreensTest, LeavingTheSecurityScreenSavesWhetherKeptOrRestored)
{
    for (TLeaveChoice choice : {TLeaveChoice::Keep, TLeaveChoice::Restore}) {
        // Each pass starts from both flags false, so the Restore pass has false values to put
        // back.
        m_settings.Change([](TSettingsRecord& r) {
            r.shutdownWindowsShell = false;
            r.startupPasswordProtection = false;
        });
        const TSecurityScreenEntry entry = EnterSecurityScreen(m_settings);
        // The screen's check boxes change the record; leaving saves it.
        m_settings.Record().shutdownWindowsShell = true;
        m_settings.Record().startupPasswordProtection = true;
        // Writing through Record() saves nothing; the save comes from leaving, after Restore has
        // put the entry values back or Keep has left the edits.
        LeaveSecurityScreen(m_settings, entry, choice);

        const bool kept = choice == TLeaveChoice::Keep;
        EXPECT_EQ(Reloaded().shutdownWindowsShell, kept);
        EXPECT_EQ(Reloaded().startupPasswordProtection, kept);
    }
}

TEST_F(SettingsScreensTest, TheNumberOfTablesIsCheckedThenSavedAndTheOrderListRebuilt)
{
    const std::string enter = "Please enter a value for field 'Number Of Tables'.";
    const std::string atLeast = "You must have at least one table.";
    const std::string atMost = "You can have at most 250 tables.";
    // Worked cases: empty text asks for a value; "0", negatives, text with no digits and a
    // negative too long for any integer read as below one; "251" and a positive too long for any
    // integer read as above 250; "2 5 0" is accepted as 250, the spaces passed over.
    const struct {
        std::string typed;
        std::string problem; // empty: accepted
        int tables;
    } cases[] = {
        {"", enter, 0},
        {"0", atLeast, 0},
        {"-5", atLeast, 0},
        {"none", atLeast, 0},
        {"-99999999999999999999999", atLeast, 0},
        {"251", atMost, 0},
        {"99999999999999999999999", atMost, 0},
        {"1", "", 1},
        {"2 5 0", "", 250},
        {"250", "", 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed: " + c.typed);
        const TFormCheck check = CheckNumberOfTables(c.typed);
        if (!c.problem.empty()) {
            // A refusal carries 0, the message and the caption "Form Error".
            EXPECT_EQ(check, (TFormCheck{0, c.problem, "Form Error"}));
            continue;
        }
        ASSERT_TRUE(check.Accepted()) << check.text;
        m_rebuilds.clear();
        // The accepted text becomes a count, which rebuilds the order list once and is saved.
        m_settings.ApplyNumberOfTables(NumberOfTablesFromText(c.typed));
        EXPECT_EQ(m_rebuilds, std::vector<int>{c.tables});
        EXPECT_EQ(Reloaded().numberOfTables, c.tables);
    }
}

TEST(NumberOfTablesTest, TheDialogHoldsTheCurrentNumber)
{
    // The list holds the one editable field followed by the two button captions; ParseFieldList
    // yields only the field, with the current number as its value.
    const TFieldList fields = NumberOfTablesFields(12);
    ASSERT_EQ(fields.size(), 3u);
    const std::vector<TFieldSpec> specs = ParseFieldList(fields);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].caption, "Number Of Tables");
    EXPECT_EQ(specs[0].value, "12");
    EXPECT_EQ(fields[1].text, "Change");
    EXPECT_EQ(fields[2].text, "Don't Change");
}

} // namespace
} // namespace zentova
