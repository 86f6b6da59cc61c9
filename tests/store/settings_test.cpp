// The settings file: defaults, every older layout, byte-exact saving, the damaged-file repair,
// the role rules at start-up, the working copy, and the NSC file of the server screen.
#include "store/currency_symbol.h"
#include "store/handheld_limit.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "store/damaged_file.h"

#include "cfg_bytes.h"
#include "common/exception.h"
#include "common/number_locale.h"
#include "scratch_folder.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace zentova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TCfgBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// A LOGFONTA record: "Courier New", 12 points (height -16), normal weight, italic.
std::string CourierLogFont()
{
    // Fields go in LOGFONTA order: height, width, escapement, orientation and weight as 4-byte
    // integers, then italic, underline, strike-out, character set, output precision, clip
    // precision, quality and pitch-and-family as single bytes, then the 32-byte face.
    TCfgBytes logFont;
    // -16 is 12 points at 96 pixels per inch (12 * 96 / 72); the negative sign asks for a
    // character height rather than a cell height.
    logFont.Integer(-16).Integer(0).Integer(0).Integer(0).Integer(400);
    logFont.Byte(1).Byte(0).Byte(0).Byte(1).Byte(0).Byte(0).Byte(0).Byte(0);
    std::string face = "Courier New";
    face.resize(32, '\0');
    logFont.Raw(face);
    return logFont.Bytes();
}

std::string CourierDescription()
{
    // The stored font block: the size 60, the colour 0x00112233, then the 60-byte record, 68 bytes
    // in all.
    return TCfgBytes().Integer(60).Integer(0x00112233).Raw(CourierLogFont()).Bytes();
}

std::string OptionBlock(int paperSizeControl)
{
    // The current two-byte option form; Block puts a 4-byte length in front, so each stored option
    // block takes six bytes.
    return TCfgBytes().Byte(0).Byte(paperSizeControl).Bytes();
}

// A settings file with every field away from its default, and where each group ends.
struct TSampleCfg {
    std::string bytes;
    std::vector<std::size_t> groupEnds; // after field 24, then after each later group
};

TSampleCfg SampleCfg()
{
    TCfgBytes cfg;
    TSampleCfg sample;
    // The 26-character header with its length byte fills bytes 0 to 26; the table count, the two
    // summary choices and the two summary flags take bytes 27 to 31, so the legacy password starts
    // at byte 32.
    cfg.Str1("Corner Cafe\r\nHigh Street\r\n").Byte(12).Byte(1).Byte(3).Bool(true).Bool(false);
    // After the 5-byte password field come the two legacy printer bytes (37, 38), the menu version
    // (39 to 42), two shell flags (43, 44) and the 12-byte server name (45 to 56).
    cfg.Str1("1234").Byte(2).Byte(3).Integer(7).Bool(true).Bool(true).Str1("TILL-SERVER");
    // Field 14 is byte 57 and the rounding choice 2 is byte 58; 0xFFFB is the 16-bit form of -5,
    // the materials left position.
    cfg.Bool(false).Byte(2).Bool(true).Word(30).Word(0xFFFB).Word(40).Str2("/pictures/shop.bmp");
    // The integer 0x001E140A holds red 10, green 20 and blue 30 in its low three bytes, matching
    // RgbColour(10, 20, 30) in the record.
    cfg.Bool(true).Integer(0x001E140A);
    // Kitchen A, Kitchen B, Bar A, Bar B, Receipt, Order.
    cfg.ShortStr("Kitchen").ShortStr("Kitchen2").ShortStr("Bar").ShortStr("No Printing");
    cfg.ShortStr("Front").ShortStr("Office");
    // The 8-byte VAT rate closes fields 1 to 24, so it takes the last eight bytes before
    // groupEnds[0].
    cfg.Double(15.5);
    sample.groupEnds.push_back(cfg.Size());
    // A 2-byte count of network receipt printers, then two names for each.
    cfg.Word(2).ShortStr("Till3Prn").ShortStr("TILL-3").ShortStr("Till4Prn").ShortStr("TILL-4*");
    sample.groupEnds.push_back(cfg.Size());
    // The cash-up-now prompt, then the cash-up-later prompt.
    cfg.Bool(false).Bool(false);
    sample.groupEnds.push_back(cfg.Size());
    // Allow negative stock.
    cfg.Bool(true);
    sample.groupEnds.push_back(cfg.Size());
    // Shut down the shell.
    cfg.Bool(true);
    sample.groupEnds.push_back(cfg.Size());
    // The summary position, left then top.
    cfg.Integer(100).Integer(200);
    sample.groupEnds.push_back(cfg.Size());
    // Option list order: Kitchen A, Kitchen B, Bar A, Bar B, Order, Receipt, network printers.
    for (int option : {1, 0, 1, 0, 1, 0, 0, 1})
        cfg.Block(OptionBlock(option));
    // Eight blocks, one per printer role and one per network printer: 8 * 6 = 48 bytes.
    sample.groupEnds.push_back(cfg.Size());
    // Startup password protection.
    cfg.Bool(true);
    sample.groupEnds.push_back(cfg.Size());
    // Registered for VAT.
    cfg.Bool(false);
    sample.groupEnds.push_back(cfg.Size());
    cfg.Block(CourierDescription());
    sample.groupEnds.push_back(cfg.Size());
    // The VAT display name, the last group.
    cfg.Str1("MwSt");
    sample.groupEnds.push_back(cfg.Size());
    sample.bytes = cfg.Bytes();
    return sample;
}

TPrinterOptionData Option(std::uint8_t paperSizeControl)
{
    TPrinterOptionData options;
    options.paperSizeControl = paperSizeControl;
    return options;
}

// The record the sample file describes.
TSettingsRecord SampleRecord()
{
    TSettingsRecord r;
    r.receiptHeader = "Corner Cafe\r\nHigh Street\r\n";
    r.numberOfTables = 12;
    r.summaryApplication = 1;
    r.summaryReport = 3;
    r.summarySaveAndClose = true;
    r.summarySameSheet = false;
    r.legacyManagerPassword = "1234";
    r.legacyReceiptPrinter = 2;
    r.legacyKitchenPrinter = 3;
    r.menuVersion = 7;
    r.clientShell = true;
    r.serverShell = true;
    r.serverHostName = "TILL-SERVER";
    r.pricesIncludeVat = false;
    r.rounding = TRounding::Nearest100Cents;
    r.alwaysRoundDown = true;
    r.maxLookBackDays = 30;
    r.materialsLeft = -5;
    r.materialsTop = 40;
    r.backgroundPicture = "/pictures/shop.bmp";
    r.showBackground = true;
    r.mainWindowColour = RgbColour(10, 20, 30);
    // Indexed by the record's roles, where Order comes before Receipt, so "Office" and "Front"
    // swap places relative to the file; the options follow suit, the file's 1 and 0 at positions
    // five and six giving Order 1 and Receipt 0.
    const char* names[] = {"Kitchen", "Kitchen2", "Bar", "No Printing", "Office", "Front"};
    const std::uint8_t options[] = {1, 0, 1, 0, 1, 0};
    for (std::size_t i = 0; i < kPrinterRoleCount; ++i)
        r.printers[i] = {names[i], Option(options[i])};
    r.vatRate = 15.5;
    // Their options are the seventh and eighth blocks of the file, 0 and 1.
    r.networkReceiptPrinters = {{"Till3Prn", "TILL-3", Option(0)}, {"Till4Prn", "TILL-4*", Option(1)}};
    r.gratuityPromptCashUpNow = false;
    r.gratuityPromptCashUpLater = false;
    r.allowNegativeStock = true;
    r.shutdownWindowsShell = true;
    r.summaryLeft = 100;
    r.summaryTop = 200;
    r.startupPasswordProtection = true;
    r.registeredForVat = false;
    TReceiptFont font;
    // Taken from the same bytes the sample file stores, so the expected font is exactly what
    // parsing that block gives.
    EXPECT_TRUE(font.Parse(CourierDescription()));
    r.receiptFont = font;
    r.vatDisplayName = "MwSt";
    return r;
}

class SettingsTest : public ::testing::Test {
protected:
    // Every path the settings code opens goes through the current data store, so it is pointed at
    // the scratch folder for the test's length and cleared afterwards.
    SettingsTest() { TDataStore::SetCurrent(&m_store); }
    ~SettingsTest() override { TDataStore::SetCurrent(nullptr); }

    std::string CfgPath() const { return m_store.DynCompat("CFG"); }
    void WriteCfg(const std::string& bytes) { WriteFileBytes(CfgPath(), bytes); }
    std::string CfgBytes() const { return ReadFileBytes(CfgPath()); }

    // A terminal whose order-list rebuilds are recorded.
    TSettings Terminal(TTerminalRole role, const std::string& computerName = "TILL-1")
    {
        // The hook captures the fixture, which outlives every terminal a test makes.
        TSettings settings(role, computerName);
        settings.SetOrderListHook([this](int tables) { m_rebuilds.push_back(tables); });
        return settings;
    }

    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
    std::vector<int> m_rebuilds;
};

TEST_F(SettingsTest, MissingFileGivesTheDefaultsAndWritesNothing)
{
    TSettings settings = Terminal(TTerminalRole::Standalone);
    // Changed before loading to show that a missing file replaces the whole record with defaults,
    // unlike an old file.
    settings.Record().vatDisplayName = "changed before the load";
    settings.LoadCfg();

    EXPECT_EQ(settings.Record(), TSettingsRecord{});
    const TFontDescription font = settings.Record().receiptFont.Description();
    EXPECT_EQ(font.family, "Arial");
    EXPECT_EQ(font.pointSize, 9);
    EXPECT_TRUE(font.Bold());
    for (const TPrinterSlot& slot : settings.Record().printers)
        EXPECT_EQ(slot.printerName, "No Printing");
    // One rebuild, with the default table count 1.
    EXPECT_EQ(m_rebuilds, std::vector<int>{1});
    // Loading without a file does not create one.
    EXPECT_FALSE(fs::exists(CfgPath()));
}

TEST_F(SettingsTest, TheWholeFileLoadsAndSavesToTheSameBytes)
{
    const TSampleCfg sample = SampleCfg();
    WriteCfg(sample.bytes);
    TSettings settings = Terminal(TTerminalRole::Standalone);
    settings.LoadCfg();
    EXPECT_EQ(settings.Record(), SampleRecord());
    // The load rebuilds the order list once, with the stored table count 12.
    EXPECT_EQ(m_rebuilds, std::vector<int>{12});

    settings.SaveCfg();
    EXPECT_EQ(CfgBytes(), sample.bytes);
}

TEST_F(SettingsTest, SavingLoadingAndSavingAgainGivesIdenticalBytes)
{
    TSettings first = Terminal(TTerminalRole::Standalone);
    first.Record() = SampleRecord();
    // A third network printer and a font unlike the sample's make the round trip start from values
    // the sample does not fix.
    first.Record().networkReceiptPrinters.push_back({"Till5Prn", "*", Option(1)});
    first.Record().receiptFont = TReceiptFont(TFontDescription{"Liberation Serif", 14, 400, false, true});
    first.SaveCfg();
    const std::string saved = CfgBytes();

    TSettings second = Terminal(TTerminalRole::Standalone);
    second.LoadCfg();
    EXPECT_EQ(second.Record(), first.Record());
    second.SaveCfg();
    EXPECT_EQ(CfgBytes(), saved);
}

// Each earlier layout is the sample cut after one of its groups: the groups it lacks take their
// defaults, and the network printers it has get fresh options.
TEST_F(SettingsTest, EveryEarlierLayoutLoadsWithTheRightDefaults)
{
    const TSampleCfg sample = SampleCfg();
    const TSettingsRecord full = SampleRecord();
    const TSettingsRecord defaults;
    // What each group brings, undone: entry i is the group that ends at groupEnds[i + 1].
    const std::vector<std::function<void(TSettingsRecord&)>> lacking = {
        [&](TSettingsRecord& r) { r.networkReceiptPrinters.clear(); },
        [&](TSettingsRecord& r) {
            r.gratuityPromptCashUpNow = defaults.gratuityPromptCashUpNow;
            r.gratuityPromptCashUpLater = defaults.gratuityPromptCashUpLater;
        },
        [&](TSettingsRecord& r) { r.allowNegativeStock = defaults.allowNegativeStock; },
        [&](TSettingsRecord& r) { r.shutdownWindowsShell = defaults.shutdownWindowsShell; },
        [&](TSettingsRecord& r) {
            r.summaryLeft = defaults.summaryLeft;
            r.summaryTop = defaults.summaryTop;
        },
        [&](TSettingsRecord& r) {
            // A file without option blocks gives both the role printers and whatever network
            // printers it does hold fresh options.
            for (auto& slot : r.printers)
                slot.options = {};
            for (auto& printer : r.networkReceiptPrinters)
                printer.options = {};
        },
        [&](TSettingsRecord& r) { r.startupPasswordProtection = defaults.startupPasswordProtection; },
        [&](TSettingsRecord& r) { r.registeredForVat = defaults.registeredForVat; },
        [&](TSettingsRecord& r) { r.receiptFont = defaults.receiptFont; },
        [&](TSettingsRecord& r) { r.vatDisplayName = defaults.vatDisplayName; },
    };
    // Ten groups follow fields 1 to 24, so there is one more cut point than there are undo steps.
    ASSERT_EQ(lacking.size() + 1, sample.groupEnds.size());

    for (std::size_t cut = 0; cut < sample.groupEnds.size(); ++cut) {
        SCOPED_TRACE("file ends after group " + std::to_string(cut));
        TSettingsRecord expected = full;
        // Undoes every group from the last down to the cut: for cut 0 all ten are undone, leaving
        // fields 1 to 24 from the file; for cut 10 none are, and the whole sample is expected.
        for (std::size_t group = lacking.size(); group-- > cut;)
            lacking[group](expected);

        // Each cut loads into a fresh terminal, so no value carries over from the previous cut.
        WriteCfg(sample.bytes.substr(0, sample.groupEnds[cut]));
        TSettings settings = Terminal(TTerminalRole::Standalone);
        settings.LoadCfg();
        EXPECT_EQ(settings.Record(), expected);
    }
}

TEST_F(SettingsTest, FieldsOneToTwentyFourAloneKeepTheNewerSettingsAtTheirDefaults)
{
    WriteCfg(SampleCfg().bytes.substr(0, SampleCfg().groupEnds[0]));
    TSettings settings = Terminal(TTerminalRole::Standalone);
    settings.LoadCfg();
    const TSettingsRecord& r = settings.Record();
    EXPECT_TRUE(r.gratuityPromptCashUpNow);
    EXPECT_TRUE(r.gratuityPromptCashUpLater);
    EXPECT_FALSE(r.allowNegativeStock);
    EXPECT_TRUE(r.registeredForVat);
    EXPECT_EQ(r.receiptFont.Description(), (TFontDescription{"Arial", 9, 700}));
    EXPECT_EQ(r.vatDisplayName, "Vat");
}

// The summary position, the font and the VAT name are not reset by a file too old to hold them:
// a reload keeps what the program had.
TEST_F(SettingsTest, AReloadOfAnOldFileKeepsTheValuesItLacks)
{
    const TSampleCfg sample = SampleCfg();
    WriteCfg(sample.bytes.substr(0, sample.groupEnds[0]));
    TSettings settings = Terminal(TTerminalRole::Standalone);
    settings.Record().summaryLeft = 55;
    settings.Record().summaryTop = 66;
    settings.Record().receiptFont = TReceiptFont(TFontDescription{"Courier New", 10, 400});
    settings.Record().vatDisplayName = "GST";
    settings.Record().allowNegativeStock = true;
    const TSettingsRecord before = settings.Record();
    settings.LoadCfg();

    EXPECT_EQ(settings.Record().summaryLeft, 55);
    EXPECT_EQ(settings.Record().summaryTop, 66);
    EXPECT_EQ(settings.Record().receiptFont, before.receiptFont);
    EXPECT_EQ(settings.Record().vatDisplayName, "GST");
    // A setting with a default for missing fields takes it.
    EXPECT_FALSE(settings.Record().allowNegativeStock);
}

TEST_F(SettingsTest, AFontBlockThatDescribesNoFontLeavesTheFontAsItWas)
{
    const TSampleCfg sample = SampleCfg();
    // Everything up to and including the registered-for-VAT flag; each case appends its own font
    // block and the name "Tax".
    const std::string head = sample.bytes.substr(0, sample.groupEnds[8]);
    const TReceiptFont current(TFontDescription{"Courier New", 10, 400});
    const struct {
        const char* name;
        std::string block;
    } cases[] = {
        {"no font: the integer 0", TCfgBytes().Integer(0).Bytes()},
        {"empty block", ""},
        {"size field other than 60", TCfgBytes().Integer(59).Integer(0).Raw(CourierLogFont()).Bytes()},
        {"description cut short", CourierDescription().substr(0, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 4-byte length in front of the block lets loading step past a font it cannot use and
        // still reach the name after it.
        WriteCfg(TCfgBytes().Raw(head).Block(c.block).Str1("Tax").Bytes());
        TSettings settings = Terminal(TTerminalRole::Standalone);
        settings.Record().receiptFont = current;
        settings.LoadCfg();
        EXPECT_EQ(settings.Record().receiptFont, current);
        // The fields after the block are still read.
        EXPECT_EQ(settings.Record().vatDisplayName, "Tax");
    }
}

TEST_F(SettingsTest, TheLegacyPasswordKeepsOnlyTheDigitsOneToNine)
{
    // Only the digits 1 to 9 survive; zeros, letters, signs and spaces are dropped, and text left
    // with no digit, such as "0000" or the empty text, loads as 9586.
    const struct {
        std::string stored;
        std::string loaded;
    } cases[] = {{"1234", "1234"}, {"1a2-03 4", "1234"}, {"0000", "9586"}, {"", "9586"}, {"x9y", "9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string bytes = SampleCfg().bytes;
        // Field 7 follows the header (1 + 26 bytes) and five one-byte fields.
        const std::size_t at = 1 + 26 + 5;
        // Replaces the five bytes of the stored "1234" with the case's text and its own length
        // byte, which shifts the rest of the file but keeps it whole.
        bytes.replace(at, 5, TCfgBytes().Str1(c.stored).Bytes());
        WriteCfg(bytes);
        TSettings settings = Terminal(TTerminalRole::Standalone);
        settings.LoadCfg();
        EXPECT_EQ(settings.Record().legacyManagerPassword, c.loaded);
        // What the next save writes is the cleaned text.
        settings.SaveCfg();
        TSettings reloaded = Terminal(TTerminalRole::Standalone);
        reloaded.LoadCfg();
        EXPECT_EQ(reloaded.Record().legacyManagerPassword, c.loaded);
    }
}

TEST_F(SettingsTest, ARoundingOrVatRateOutOfRangeIsBroughtBackAndReported)
{
    // Field 15 (rounding) follows field 14 at byte 57; field 24 (VAT rate) ends the fixed fields.
    const std::size_t roundingAt = 58;
    // The VAT rate is the 8-byte double that ends the fixed fields, so it starts eight bytes
    // before groupEnds[0].
    const std::size_t vatRateAt = SampleCfg().groupEnds[0] - 8;
    const struct {
        const char* name;
        int rounding;
        double vatRate;
        TRounding loadedRounding;
        double loadedVatRate;
        std::vector<std::string> notices;
    } cases[] = {
        {"in range", 2, 15.5, TRounding::Nearest100Cents, 15.5, {}},
        {"rounding 3 would round to tens", 3, 15.5, TRounding::DontRound, 15.5,
         {"The settings file holds the rounding choice 3, which is none of \"Don't Round\", \"Nearest 10 Cents\" "
          "and \"Nearest 100 Cents\". Totals are not rounded until \"Round To\" is chosen again on the receipt "
          "settings screen."}},
        {"a negative VAT rate", 1, -5, TRounding::Nearest10Cents, 0,
         {"The settings file holds the VAT rate -5 %, which cannot be negative. The rate is 0 until it is typed "
          "again on the VAT screen."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = SampleCfg().bytes;
        // The stored 1 and 2 read as Nearest 10 Cents and Nearest 100 Cents; 3 reads as Don't
        // Round and raises a notice.
        bytes[roundingAt] = static_cast<char>(c.rounding);
        bytes.replace(vatRateAt, 8, TCfgBytes().Double(c.vatRate).Bytes());
        WriteCfg(bytes);
        TSettings settings = Terminal(TTerminalRole::Standalone);
        std::vector<std::string> notices;
        // Notices reach this callback instead of a screen; a file in range produces none.
        settings.SetNotice([&](const std::string& text) { notices.push_back(text); });
        settings.LoadCfg();
        EXPECT_EQ(settings.Record().rounding, c.loadedRounding);
        EXPECT_EQ(settings.Record().vatRate, c.loadedVatRate);
        EXPECT_EQ(notices, c.notices);
    }
}

// Two network printers mean eight option blocks; a file that ends among them is damaged.
std::vector<std::pair<const char*, std::string>> DamagedOptionFiles()
{
    const TSampleCfg sample = SampleCfg();
    // Everything before the option blocks, and the eight 6-byte blocks themselves, 48 bytes.
    const std::string head = sample.bytes.substr(0, sample.groupEnds[5]);
    const std::string blocks = sample.bytes.substr(sample.groupEnds[5], sample.groupEnds[6] - sample.groupEnds[5]);
    // Worked cut points: 42 bytes is seven whole blocks, 6 is one, 17 (2 * 6 + 5) stops one byte
    // into the third block's two, 20 (3 * 6 + 2) stops two bytes into the fourth block's length;
    // then a one-byte block, a length of -2, and 0x7FFFFFFF, the largest 32-bit signed length.
    return {
        {"after seven of eight blocks", head + blocks.substr(0, 7 * 6)},
        {"after one block", head + blocks.substr(0, 6)},
        {"inside a block's bytes", head + blocks.substr(0, 2 * 6 + 5)},
        {"inside a block's length", head + blocks.substr(0, 3 * 6 + 2)},
        {"a block shorter than its form", head + TCfgBytes().Block("\x01").Bytes()},
        {"a block of negative length", head + TCfgBytes().Integer(-2).Raw(blocks).Bytes()},
        {"a length beyond the file", head + TCfgBytes().Integer(0x7FFFFFFF).Raw(blocks).Bytes()},
    };
}

TEST_F(SettingsTest, ADamagedOptionBlockIsPutAsideAndTheNextStartUsesTheDefaults)
{
    for (const auto& [name, bytes] : DamagedOptionFiles()) {
        SCOPED_TRACE(name);
        WriteCfg(bytes);
        TSettings settings = Terminal(TTerminalRole::Standalone);
        settings.Record().vatDisplayName = "before";
        try {
            // The load throws after putting the file aside, so the checks below run whichever way
            // it ends.
            settings.LoadCfg();
            ADD_FAILURE() << "the damaged file loaded";
        } catch (const ESettingsRepaired& error) {
            EXPECT_EQ(error.Message(), kSettingsRepairedMessage);
        }
        // The file is moved, not copied: it is gone from its place and the same bytes sit under
        // the .damaged name.
        EXPECT_FALSE(fs::exists(CfgPath()));
        EXPECT_EQ(ReadFileBytes(CfgPath() + ".damaged"), bytes);
        // The record keeps what it held before the load; nothing read from the damaged file is
        // applied.
        EXPECT_EQ(settings.Record().vatDisplayName, "before");

        TSettings next = Terminal(TTerminalRole::Standalone);
        next.LoadCfg();
        EXPECT_EQ(next.Record(), TSettingsRecord{});
        // Removed so the next case's file is put aside under the same name rather than a numbered
        // one.
        fs::remove(CfgPath() + ".damaged");
    }
}

TEST_F(SettingsTest, ASecondDamagedFileDoesNotReplaceTheFirst)
{
    const std::string first = DamagedOptionFiles()[0].second;
    const std::string second = DamagedOptionFiles()[1].second;
    for (const std::string& bytes : {first, second}) {
        WriteCfg(bytes);
        // Each throwing load moves the file away, so the second write makes a new file, which goes
        // to .damaged2 instead of over the first copy.
        TSettings settings = Terminal(TTerminalRole::NetworkServer);
        EXPECT_THROW(settings.LoadCfg(), ESettingsRepaired);
    }
    EXPECT_EQ(ReadFileBytes(CfgPath() + ".damaged"), first);
    EXPECT_EQ(ReadFileBytes(CfgPath() + ".damaged2"), second);
}

// A client uses the data folder the server terminal keeps: it tells, goes on with what read,
// moves and copies nothing, and refuses to save over the file until the server has written it.
TEST_F(SettingsTest, AClientTellsGoesOnWithWhatReadAndNeverSavesOverTheDamagedFile)
{
    const std::string bytes = DamagedOptionFiles()[2].second;
    WriteCfg(bytes);
    std::vector<std::string> told;
    // The reporter, the data-folder flag and the list of files left alone are process-wide, so
    // they are set here and undone before the first assertion that could end the test early.
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    SetKeepsDataFolder(false);
    TSettings settings = Terminal(TTerminalRole::Client);
    EXPECT_NO_THROW(settings.LoadCfg());
    // Saving is refused while the damaged file is in place, and its bytes stay as they were.
    EXPECT_THROW(settings.SaveCfg(), EInOutError);
    EXPECT_EQ(CfgBytes(), bytes);
    // Once the server terminal has written the file again, the client uses it again.
    WriteCfg(SampleCfg().bytes);
    EXPECT_NO_THROW(settings.SaveCfg());
    SetKeepsDataFolder(true);
    ClearDataFilesLeftAlone();
    SetDamageReporter({});
    EXPECT_FALSE(fs::exists(CfgPath() + ".damaged"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("This terminal does not save over it"), std::string::npos) << told[0];
    // The header comes from the part read before the damage, which lies later, in the option
    // blocks.
    EXPECT_EQ(settings.Record().receiptHeader, SampleRecord().receiptHeader);
}

TEST_F(SettingsTest, OtherDamageKeepsACopyTellsAndLoadsWhatWasRead)
{
    const TSampleCfg sample = SampleCfg();
    // A whole load first gives the values each case's partial read should agree with.
    const TSettingsRecord whole = [&] {
        WriteCfg(sample.bytes);
        TSettings settings = Terminal(TTerminalRole::Standalone);
        settings.LoadCfg();
        return settings.Record();
    }();
    // Reported offsets: a cut three bytes into the 8-byte VAT rate stops at its start,
    // groupEnds[0] - 8; a cut between the prompts stops after the first, groupEnds[1] + 1; a cut
    // inside the font block stops at the block's start, groupEnds[8]; a stoppedAt of 0 leaves the
    // offset unchecked.
    const struct {
        const char* name;
        std::string bytes;
        std::uint64_t stoppedAt;
        bool gratuityRead; // field 26 came from the file
    } cases[] = {
        {"ends inside fields 1 to 24", sample.bytes.substr(0, sample.groupEnds[0] - 3), sample.groupEnds[0] - 8, false},
        {"ends inside the network printers", sample.bytes.substr(0, sample.groupEnds[0] + 300), 0, false},
        {"ends between the two gratuity prompts", sample.bytes.substr(0, sample.groupEnds[1] + 1),
         sample.groupEnds[1] + 1, true},
        {"ends inside the font block", sample.bytes.substr(0, sample.groupEnds[8] + 20), sample.groupEnds[8], true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> told;
        SetDamageReporter([&](const std::string& text) { told.push_back(text); });
        // Removed each pass so the copy always goes to the .damaged name checked below.
        fs::remove(CfgPath() + ".damaged");
        WriteCfg(c.bytes);
        m_rebuilds.clear();
        TSettings settings = Terminal(TTerminalRole::Standalone);
        EXPECT_NO_THROW(settings.LoadCfg());
        SetDamageReporter({});
        // Unlike option-block damage, the file stays where it is; the copy is kept beside it.
        EXPECT_EQ(CfgBytes(), c.bytes);
        EXPECT_EQ(ReadFileBytes(CfgPath() + ".damaged"), c.bytes);
        ASSERT_EQ(told.size(), 1u);
        if (c.stoppedAt != 0) {
            EXPECT_NE(told[0].find("at byte " + std::to_string(c.stoppedAt) + "."), std::string::npos) << told[0];
        }
        // What was read before the damage stands.
        EXPECT_EQ(settings.Record().receiptHeader, whole.receiptHeader);
        EXPECT_EQ(settings.Record().numberOfTables, whole.numberOfTables);
        EXPECT_EQ(settings.Record().gratuityPromptCashUpNow,
                  c.gratuityRead ? whole.gratuityPromptCashUpNow : TSettingsRecord{}.gratuityPromptCashUpNow);
        // The partial load still rebuilds the order list once.
        EXPECT_EQ(m_rebuilds.size(), 1u);
    }
}

TEST_F(SettingsTest, ValuesReadOutOfPlaceAreNeitherUsedNorSavedBack)
{
    // A receipt header length of 255 takes the fields behind the header into the header, and
    // everything after it is read out of place until the file runs out.
    std::string bytes = SampleCfg().bytes;
    // The length byte 0xFF makes the header 255 bytes, so reading is misaligned from byte 0, where
    // the report places the damage.
    bytes[0] = static_cast<char>(0xFF);
    WriteCfg(bytes);
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    // A network server saves its own name during the load, which lets the saved contents be
    // checked here.
    TSettings settings = Terminal(TTerminalRole::NetworkServer, "BACK-OFFICE");
    EXPECT_NO_THROW(settings.LoadCfg());
    SetDamageReporter({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("at byte 0."), std::string::npos) << told[0];
    EXPECT_EQ(ReadFileBytes(CfgPath() + ".damaged"), bytes);
    // The server saved its name at once: with the defaults, not with what was read out of place.
    TSettingsRecord expected = SettingsReadDefaults(TSettingsRecord{});
    expected.serverHostName = "BACK-OFFICE";
    TSettings reread = Terminal(TTerminalRole::Standalone);
    reread.LoadCfg();
    EXPECT_EQ(reread.Record().numberOfTables, expected.numberOfTables);
    EXPECT_EQ(reread.Record().menuVersion, expected.menuVersion);
    EXPECT_EQ(reread.Record().receiptHeader, expected.receiptHeader);
    EXPECT_EQ(reread.Record().vatRate, expected.vatRate);
}

TEST_F(SettingsTest, TheNetworkServerStoresItsOwnNameAtEveryStart)
{
    // With a file naming another computer, and without any file.
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "stored name" : "no file");
        // Without a file the server still writes one, so the reread finds its name either way.
        if (withFile)
            WriteCfg(SampleCfg().bytes);
        else
            fs::remove(CfgPath());
        TSettings server = Terminal(TTerminalRole::NetworkServer, "BACK-OFFICE");
        server.LoadCfg();
        EXPECT_EQ(server.Record().serverHostName, "BACK-OFFICE");

        TSettings reread = Terminal(TTerminalRole::Standalone);
        reread.LoadCfg();
        EXPECT_EQ(reread.Record().serverHostName, "BACK-OFFICE");
    }
}

TEST_F(SettingsTest, TheRoleDecidesTheSignInButtonsAndWhoseNameIsUsed)
{
    WriteCfg(SampleCfg().bytes);
    const std::string stored = CfgBytes();
    const struct {
        TTerminalRole role;
        bool hideAdminShowExit;
    } cases[] = {{TTerminalRole::Standalone, false}, {TTerminalRole::Client, true}};
    for (const auto& c : cases) {
        TSettings settings = Terminal(c.role, "TILL-3");
        settings.LoadCfg();
        EXPECT_EQ(settings.SignInButtons().hideAdmin, c.hideAdminShowExit);
        EXPECT_EQ(settings.SignInButtons().showExit, c.hideAdminShowExit);
        // Only the network server puts its own name in; the others use the stored one.
        EXPECT_EQ(settings.Record().serverHostName, "TILL-SERVER");
        // Neither role writes the file while loading.
        EXPECT_EQ(CfgBytes(), stored);
    }
}

TEST_F(SettingsTest, RevertCfgBringsBackTheFileAsItWasAtTheSnapshot)
{
    WriteCfg(SampleCfg().bytes);
    TSettings settings = Terminal(TTerminalRole::Standalone);
    settings.LoadCfg();
    // VertCfg takes the snapshot RevertCfg returns to; every Change after it saves, so the file
    // moves away from the sample.
    settings.VertCfg();
    settings.Change([](TSettingsRecord& r) {
        r.Printer(TPrinterRole::Receipt).printerName = "Elsewhere";
        r.networkReceiptPrinters.push_back({"New", "TILL-9", {}});
    });
    EXPECT_NE(CfgBytes(), SampleCfg().bytes);

    settings.RevertCfg();
    EXPECT_EQ(settings.Record(), SampleRecord());
    EXPECT_EQ(CfgBytes(), SampleCfg().bytes);
    // One rebuild from the load and one from the revert; the Change leaves the table count alone
    // and adds none.
    EXPECT_EQ(m_rebuilds, (std::vector<int>{12, 12}));
}

TEST_F(SettingsTest, RevertCfgWithoutAFileAtTheSnapshotReturnsToTheDefaults)
{
    TSettings settings = Terminal(TTerminalRole::Standalone);
    settings.LoadCfg();
    settings.VertCfg();
    settings.Change([](TSettingsRecord& r) { r.Printer(TPrinterRole::KitchenA).printerName = "Kitchen"; });
    settings.RevertCfg();
    // Reverting to a snapshot with no file removes the file the Change wrote.
    EXPECT_FALSE(fs::exists(CfgPath()));
    EXPECT_EQ(settings.Record(), TSettingsRecord{});
}

TEST_F(SettingsTest, HidingTheBackgroundIsSavedUnlessTheServerScreenShows)
{
    WriteCfg(SampleCfg().bytes);
    // Shown comes first: it leaves the file untouched, so the Hidden pass still loads a visible
    // background.
    for (TServerScreen screen : {TServerScreen::Shown, TServerScreen::Hidden}) {
        TSettings settings = Terminal(TTerminalRole::Standalone);
        settings.LoadCfg();
        ASSERT_TRUE(settings.Record().showBackground);
        // The record always changes; the file changes only when the server screen is hidden.
        settings.HideBackground(screen);
        EXPECT_FALSE(settings.Record().showBackground);
        TSettings reread = Terminal(TTerminalRole::Standalone);
        reread.LoadCfg();
        EXPECT_EQ(reread.Record().showBackground, screen == TServerScreen::Shown);
    }
}

// The keypads' symbol: the locale's first character; where the locale has none, the manager's
// choice (kept across starts), else the currency code's first letter, else "$".
TEST_F(SettingsTest, TheCurrencySymbolComesFromTheLocaleElseFromTheManagersChoice)
{
    const struct {
        std::string locale;
        std::string chosen;
        char shown;
        bool localeHasOne;
    } cases[] = {{"R", "", 'R', true}, {"EUR", "", 'E', true}, {"R", "#", 'R', true}, {"", "#", '#', false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale + "/" + c.chosen);
        // Worked cases: the locale text "EUR" shows 'E', a locale symbol wins over the saved
        // choice "#", and an empty locale falls back to that choice.
        TNumberLocaleGuard locale('.', c.locale);
        // The choice lives in its own file, which SetupLocale reads.
        SaveCurrencySymbolChoice(m_store.DynCompat(kCurrencySymbolFile), c.chosen);
        TSettings settings;
        settings.SetupLocale();
        EXPECT_EQ(settings.CurrencySymbol(), c.shown);
        EXPECT_EQ(settings.LocaleHasCurrencySymbol(), c.localeHasOne);
    }

    TNumberLocaleGuard noSymbol('.', "");
    TSettings settings;
    // A choice takes effect at once and is saved, so a restarted TSettings finds it.
    settings.SetCurrencySymbolChoice("L");
    EXPECT_EQ(settings.CurrencySymbol(), 'L');
    TSettings restarted;
    restarted.SetupLocale();
    EXPECT_EQ(restarted.CurrencySymbol(), 'L');
    // With no choice, never the "?" of a missing symbol.
    settings.SetCurrencySymbolChoice("");
    EXPECT_NE(settings.CurrencySymbol(), '?');
}

TEST(CurrencySymbolTest, ChoiceAndCheck)
{
    // Arguments run locale, choice, currency code: the code's first letter stands in when the
    // first two are empty, '$' when all three are, and a choice beats the code.
    EXPECT_EQ(ChooseCurrencySymbol("", "", "ZAR"), 'Z');
    EXPECT_EQ(ChooseCurrencySymbol("", "", ""), '$');
    EXPECT_EQ(ChooseCurrencySymbol("", "L", "ZAR"), 'L');
    const struct {
        std::string typed;
        bool accepted;
    } typed[] = {{"L", true}, {"$", true}, {"", false}, {"LL", false}, {"5", false}, {"%", false}, {".", false}, {" ", false}};
    // Only a single character can pass; '$' and 'L' do, while a digit, '%', a space, and '.' under
    // this locale do not.
    TNumberLocaleGuard locale('.', "R");
    for (const auto& c : typed)
        EXPECT_EQ(CheckCurrencySymbol(c.typed).Accepted(), c.accepted) << "'" << c.typed << "'";
}

// The bound on handhelds: kept as a line of digits; a file that holds anything else, or a bound
// out of range, reads as the default and is left as it is.
TEST_F(SettingsTest, TheHandheldLimitIsKeptInItsOwnFile)
{
    const std::string path = m_store.DynCompat(kHandheldLimitFile);
    EXPECT_EQ(LoadHandheldLimit(path), kDefaultHandheldLimit) << "no file";
    // The accepted range here is 1 to 64; 0, 65, a negative, empty text, trailing letters and a
    // hundred nines all read as the default, while a trailing "\n" or "\r\n" is allowed.
    const struct {
        std::string bytes;
        int limit;
    } cases[] = {{"5\n", 5}, {"64", 64}, {"1\r\n", 1}, {"0\n", kDefaultHandheldLimit}, {"65\n", kDefaultHandheldLimit},
                 {"-3\n", kDefaultHandheldLimit}, {"", kDefaultHandheldLimit}, {"12abc", kDefaultHandheldLimit},
                 {std::string(100, '9'), kDefaultHandheldLimit}};
    for (const auto& c : cases) {
        // Written straight to the file rather than through SaveHandheldLimit, so contents it would
        // never write can be tried.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(LoadHandheldLimit(path), c.limit) << c.bytes;
    }
    SaveHandheldLimit(path, 7);
    EXPECT_EQ(LoadHandheldLimit(path), 7);
    // The loader would read 500 as the default, so getting kMaxHandheldLimit back shows saving
    // brings the bound into range first.
    SaveHandheldLimit(path, 500);
    EXPECT_EQ(LoadHandheldLimit(path), kMaxHandheldLimit);
}

TEST_F(SettingsTest, AChosenBackgroundPictureIsSavedWithItsColour)
{
    TSettings settings = Terminal(TTerminalRole::Standalone);
    settings.LoadCfg();
    // Picture and colour are saved together at once, without a separate SaveCfg.
    settings.SetBackgroundPicture("/pictures/shop.bmp", RgbColour(127, 50, 25));
    TSettings reread = Terminal(TTerminalRole::Standalone);
    reread.LoadCfg();
    EXPECT_EQ(reread.Record().backgroundPicture, "/pictures/shop.bmp");
    EXPECT_EQ(reread.Record().mainWindowColour, RgbColour(127, 50, 25));
}

class NetworkServerSettingsTest : public SettingsTest {
protected:
    std::string NscPath() const { return m_store.DynCompat("NSC"); }
};

TEST_F(NetworkServerSettingsTest, ShortAndDamagedFilesKeepWhatTheyHold)
{
    const TNetworkServerSettings defaults;
    // The file holds a flag, a speed byte, a second flag and a 4-byte port; with one byte the
    // speed reads 0, two of the port's four bytes leave the port at 51001, and a speed of 200 is
    // brought down to 63.
    const struct {
        const char* name;
        std::string bytes;
        TNetworkServerSettings expected;
    } cases[] = {
        {"two bytes: fields 3 and 4 absent", TCfgBytes().Bool(false).Byte(20).Bytes(), {false, 20, true, 51001}},
        {"whole file", TCfgBytes().Bool(false).Byte(63).Bool(false).Integer(8080).Bytes(), {false, 63, false, 8080}},
        {"ends inside the port", TCfgBytes().Bool(false).Byte(5).Bool(false).Word(80).Bytes(), {false, 5, false, 51001}},
        {"one byte", TCfgBytes().Bool(false).Bytes(), {false, 0, true, 51001}},
        {"empty", "", defaults},
        {"speed past the slider's end", TCfgBytes().Bool(true).Byte(200).Bytes(), {true, 63, true, 51001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(NscPath(), c.bytes);
        TSettings settings = Terminal(TTerminalRole::NetworkServer);
        settings.LoadNSC();
        EXPECT_EQ(settings.NetworkServer(), c.expected);
    }
}

TEST_F(NetworkServerSettingsTest, MissingFileGivesDefaultsAndSavingWritesAllFourFields)
{
    TSettings settings = Terminal(TTerminalRole::NetworkServer);
    // Changed before loading to show that a missing file resets every field.
    settings.NetworkServer().speed = 9;
    settings.LoadNSC();
    EXPECT_EQ(settings.NetworkServer(), TNetworkServerSettings{});

    settings.NetworkServer() = {false, 33, false, 51234};
    settings.SaveNSC();
    // Seven bytes: 1 + 1 + 1 + 4.
    EXPECT_EQ(ReadFileBytes(NscPath()), TCfgBytes().Bool(false).Byte(33).Bool(false).Integer(51234).Bytes());
    TSettings reread = Terminal(TTerminalRole::NetworkServer);
    reread.LoadNSC();
    EXPECT_EQ(reread.NetworkServer(), settings.NetworkServer());
}

} // namespace
} // namespace zentova
