// The transaction files: the record layout against hand-made bytes, the repairs made while
// reading, the conversion at start-up, appends, and the records a visit must not lose.
#include "sales/transaction_file.h"

#include "sales/vat_rules.h"
#include "sales_store.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::Numbers;
using testing::TBytes;
using testing::TSalesStore;

// Dates in these tests are whole-day offsets from this value, and the fixture's clock stands a
// quarter day after it.
constexpr TDateTime kToday = 45000.5;

// A record's bytes made by hand: extension -1 leaves the extension block out.
std::string Encode(const transrec& record, int extension)
{
    TBytes bytes;
    // Fields go out in record order: number, date, menu version and table, then the header through
    // Str1, the user through Str2 and the line count.
    bytes.U32(record.number).F64(record.dateTime).U32(record.menuVersion).U8(record.table);
    bytes.Str1(record.receiptHeader).Str2(record.user).U16(static_cast<std::uint16_t>(record.order.lines.size()));
    for (const auto& line : record.order.lines) {
        // Each line gives its category, item and value, then how many detail lists follow.
        bytes.U8(line.category).U8(line.item).F64(line.value).U16(static_cast<std::uint16_t>(line.details.size()));
        for (const auto& list : line.details) {
            // A detail list starts with its size in bytes, eight per double, so the list {1.5,
            // 2.0} writes 16 and then the two values.
            bytes.U16(static_cast<std::uint16_t>(8 * list.size()));
            for (double value : list)
                bytes.F64(value);
        }
    }
    // Gratuity and tendered close the fixed part; with extension -1 the record ends here.
    bytes.F64(record.gratuity).F64(record.tendered);
    // Every extension version starts with the VAT rules and the version number itself, so version
    // 0 carries only the rules.
    if (extension >= 0)
        bytes.U32(record.VatRules()).U16(static_cast<std::uint16_t>(extension));
    // Version 1 adds rounding, the round-down flag and the payment type, then a zero byte and two
    // zero doubles written whatever the record holds.
    if (extension >= 1)
        bytes.U8(record.rounding).U8(record.alwaysRoundDown).Str2(record.paymentType).U8(0).F64(0).F64(0);
    // Versions 2 and 3 each add one field: first the VAT registration flag, then the VAT name.
    if (extension >= 2)
        bytes.U8(record.registeredForVat);
    if (extension >= 3)
        bytes.Str1(record.vatName);
    return bytes.Str();
}

// A file is a header of counter and record count followed by the records, all at one extension
// version; 3 writes the full block.
std::string FileBytes(std::uint32_t counter, const std::vector<transrec>& records, int extension = 3)
{
    TBytes bytes;
    bytes.U32(counter).U32(static_cast<std::uint32_t>(records.size()));
    for (const auto& record : records)
        bytes.Raw(Encode(record, extension));
    return bytes.Str();
}

// Builds a sale with every field set, taking number, date and menu version from the caller so
// tests can tell records apart by them.
transrec Sale(std::uint32_t number, TDateTime dateTime = kToday, std::uint32_t menuVersion = 7)
{
    transrec record;
    record.number = number;
    record.dateTime = dateTime;
    record.menuVersion = menuVersion;
    record.table = 3;
    record.receiptHeader = "Harbour Cafe\r\nQuay Street 4\r\n";
    record.user = "Ann";
    // Three lines: one with two detail lists, one with every field zero, and a discount; reversing
    // a sale gives stock back for the first two only.
    record.order.lines = {
        {1, 2, 0, {{1.5, 2.0}, {0.25}}},
        {0, 0, 0, {}},
        {kDiscountCategory, kAmountDiscount, -2.5, {}},
    };
    record.gratuity = 1.25;
    record.tendered = 20;
    // VAT rules for 14 percent with prices including VAT and registered; the record's own
    // registration flag is set apart below.
    record.SetVatRules(CurrentVATRules({14, true, true}));
    record.rounding = 1;
    record.alwaysRoundDown = true;
    record.paymentType = "Card";
    record.registeredForVat = false;
    record.vatName = "GST";
    return record;
}

// What a record without an extension block reads as.
transrec WithoutExtension(transrec record)
{
    // A default-constructed record supplies what each extension field reads as when its bytes are
    // absent, and the VAT rules read as 0.
    const transrec fresh;
    record.SetVatRules(0);
    record.rounding = fresh.rounding;
    record.alwaysRoundDown = fresh.alwaysRoundDown;
    record.paymentType = fresh.paymentType;
    record.registeredForVat = fresh.registeredForVat;
    record.vatName = fresh.vatName;
    return record;
}

// Copies the list into a vector so whole records can be compared in one check.
std::vector<transrec> Records(const TTransArray& list)
{
    return {list.begin(), list.end()};
}

class TransactionFileTest : public ::testing::Test {
protected:
    // With both marker files present, start-up leaves the files as they are (see the start-up
    // test), so tests that store hand-made version-3 bytes call this first.
    void Converted() const
    {
        Touch(m_store.Path("ERA"));
        Touch(m_store.Path("ERB"));
    }

    TSalesStore m_store;
    TFixedClock m_clock{kToday + 0.25};
};

TEST_F(TransactionFileTest, RoundTripsHandMadeBytes)
{
    Converted();
    // A default-constructed record with only number and date set shows that default values
    // round-trip too.
    transrec plain;
    plain.number = 9;
    plain.dateTime = kToday - 1;
    const std::vector<transrec> records{Sale(4), plain};
    // Header counter 12, and both records at extension version 3.
    const std::string bytes = FileBytes(12, records);
    m_store.Put("DAT", bytes);

    const auto list = ReadTransArray("DAT");
    EXPECT_EQ(list.Counter(), 12u);
    EXPECT_EQ(list.HeaderCount(), 2u);
    EXPECT_EQ(Records(list), records);

    // Writing into a missing file gives back the same bytes, so the writer uses the version-3
    // layout and takes the counter from its argument.
    std::remove(m_store.Path("DAT").c_str());
    WriteTransArray(list, "DAT", 12);
    EXPECT_EQ(m_store.Get("DAT"), bytes);

    // The purchase files share the layout, and appending gives the same bytes as rewriting.
    AddTransDirect(records[0], "SPT", 3);
    // The header ends with the last append's counter, 12, and a count of 2.
    AddTransDirect(records[1], "SPT", 12);
    EXPECT_EQ(m_store.Get("SPT"), bytes);
}

TEST_F(TransactionFileTest, ReadsEveryExtensionVersionToItsEnd)
{
    Converted();
    const transrec full = Sale(1);
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        // Each version's expected record starts with no extension values and gains those that
        // version carries.
        transrec expected = WithoutExtension(full);
        expected.SetVatRules(full.VatRules());
        if (version >= 1) {
            expected.rounding = full.rounding;
            expected.alwaysRoundDown = full.alwaysRoundDown;
            expected.paymentType = full.paymentType;
        }
        if (version >= 2)
            expected.registeredForVat = full.registeredForVat;
        if (version >= 3)
            expected.vatName = full.vatName;
        // A second record right behind shows where the first one ended.
        m_store.Put("DAT", TBytes().U32(2).U32(2).Raw(Encode(full, version)).Raw(Encode(Sale(2), 3)).Str());
        const auto list = ReadTransArray("DAT");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0], expected);
        EXPECT_EQ(list[1], Sale(2));
    }
}

TEST_F(TransactionFileTest, MissingFileAndHeaderOnly)
{
    // A missing file reads as empty with counter 0, and reading does not create it.
    const auto missing = ReadTransArray("DAT");
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(missing.Counter(), 0u);
    EXPECT_FALSE(m_store.Exists("DAT"));

    Converted();
    m_store.Put("PHF", FileBytes(41, {Sale(1), Sale(2)}));
    // HeaderOnly gives the header's counter and record count but loads no records.
    const auto header = ReadTransArray("PHF", {.scope = TReadScope::HeaderOnly});
    EXPECT_TRUE(header.empty());
    EXPECT_EQ(header.Counter(), 41u);
    EXPECT_EQ(header.HeaderCount(), 2u);
}

TEST_F(TransactionFileTest, RepairsSalesNumbersAndDropsNewLinesMarkers)
{
    Converted();
    transrec marked = Sale(3);
    // The marker line sits between the first and second lines of sale 3.
    marked.order.lines.insert(marked.order.lines.begin() + 1, tordlistitem{kNewLinesMarker, 0, 0, {}});
    // Stored numbers 5, 5, 3: the second 5 repeats and 3 goes backwards.
    const std::vector<transrec> stored{Sale(5), Sale(5), marked};
    for (std::uint32_t counter : {4u, 9u}) {
        SCOPED_TRACE(counter);
        m_store.Put("DAT", FileBytes(counter, stored));
        const auto list = ReadTransArray("DAT");
        // In the sales file each number not above the one before becomes that one plus 1: 5 stays,
        // the second 5 becomes 6 and 3 becomes 7.
        EXPECT_EQ(Numbers(list), (std::vector<std::uint32_t>{5, 6, 7}));
        // The counter rises to the last repaired number, 7, when the header's 4 is lower, and
        // keeps 9 when higher; the numbers do not move up to follow it.
        EXPECT_EQ(list.Counter(), std::max(counter, 7u));
        EXPECT_EQ(list[2].order.lines, Sale(3).order.lines);
    }
    // Other files keep their numbers; they lose the marker all the same.
    m_store.Put("RCV", FileBytes(4, stored));
    const auto purchases = ReadTransArray("RCV");
    EXPECT_EQ(Numbers(purchases), (std::vector<std::uint32_t>{5, 5, 3}));
    EXPECT_EQ(purchases.Counter(), 4u);
    EXPECT_EQ(purchases[2].order.lines, Sale(3).order.lines);
}

TEST_F(TransactionFileTest, LeavesOutOldAndOtherVersionsWithoutStopping)
{
    Converted();
    // Menu versions are 7 unless given: 3 and 5 have 9, 4 has 6 and 6 has 8.
    m_store.Put("DAT", FileBytes(6, {Sale(1, kToday - 40), Sale(2, kToday - 10), Sale(3, kToday - 31, 9),
                                     Sale(4, kToday, 6), Sale(5, kToday - 29, 9), Sale(6, kToday - 1, 8)}));
    // With 30 days of look-back, 5 at day -29 stays and 3 at day -31 goes; with a from date the
    // later limit wins; both count cases take the file's first three records before the date limit
    // leaves any out.
    const struct {
        const char* name;
        TTransReadOptions options;
        std::vector<std::uint32_t> numbers;
    } cases[] = {
        {"look-back 30 days", {.lookBackDays = 30}, {2, 4, 5, 6}},
        {"from date later than the look-back", {.from = kToday - 5, .lookBackDays = 30}, {4, 6}},
        {"minimum menu version", {.minimumMenuVersion = 8}, {3, 5, 6}},
        {"maximum count", {.maximumCount = 3, .lookBackDays = 30}, {2}},
        {"maximum count, dropping the rest", {.maximumCount = 3, .leftOut = TLeftOutRecords::Drop}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Numbers(ReadTransArray("DAT", c.options)), c.numbers);
    }
}

TEST_F(TransactionFileTest, SavingAfterAShortLookBackKeepsTheRecordsItDidNotRead)
{
    Converted();
    const std::vector<transrec> stored{Sale(1, kToday - 400), Sale(2, kToday - 3), Sale(3, kToday - 45, 2),
                                       Sale(4, kToday - 2), Sale(5, kToday - 1), Sale(6, kToday - 90)};
    m_store.Put("DAT", FileBytes(6, stored));
    // The look-back drops 1 and 6 by date and 3 by its menu version 2, leaving 2, 4 and 5 to the
    // visit.
    auto visit = ReadTransArray("DAT", {.lookBackDays = 30, .minimumMenuVersion = 5});
    ASSERT_EQ(Numbers(visit), (std::vector<std::uint32_t>{2, 4, 5}));
    EXPECT_EQ(visit.LeftOutCount(), 3u);

    // The visit reverses the sale in the middle, then saves.
    TransRemove(visit, 1, {[](const tordlistitem&, std::uint32_t) {}});
    WriteTransArray(visit, "DAT", visit.Counter());

    // The saved file keeps the three left-out records in their places among the visit's 2 and 5,
    // with 4 gone and the counter still 6.
    EXPECT_EQ(m_store.Get("DAT"), FileBytes(6, {stored[0], stored[1], stored[2], stored[4], stored[5]}));
}

// A visit reads the file, reverses a sale and saves, while other terminals append: what they
// appended stays (also a sale exactly like one already there, the same sale written twice), the
// reversed sale does not come back, and the counter is the higher of the two reads.
TEST_F(TransactionFileTest, SavingAVisitKeepsWhatWasAppendedSinceItsRead)
{
    Converted();
    m_store.Put("DAT", FileBytes(3, {Sale(1), Sale(2, kToday - 400), Sale(3)}));
    // Sale 2 is older than the look-back, so the visit sees 1 and 3 and then removes 3.
    auto visit = ReadTransArray("DAT", {.lookBackDays = 30});
    ASSERT_EQ(Numbers(visit), (std::vector<std::uint32_t>{1, 3}));
    TransRemove(visit, 1, {[](const tordlistitem&, std::uint32_t) {}});
    // Appends after the visit's read, including the same sale 4 twice.
    AddTransDirect(Sale(4), "DAT", 4);
    AddTransDirect(Sale(4), "DAT", 4);
    AddTransDirect(Sale(5), "DAT", 5);

    // A fresh read shows three records appended since the visit's read, and all three are kept,
    // the repeated 4 included.
    EXPECT_EQ(visit.KeepAppendedSince(ReadTransArray("DAT")), 3u);
    WriteTransArray(visit, "DAT", visit.Counter());
    const auto stored = ReadTransArray("DAT");
    // The second 4 reads as 5 and the 5 after it as 6, as the read repairs numbers.
    EXPECT_EQ(Numbers(stored), (std::vector<std::uint32_t>{1, 2, 4, 5, 6}));
    EXPECT_EQ(stored.Counter(), 6u);
    // Read again and saved again with nothing new, the file stays as it is.
    const std::string bytes = m_store.Get("DAT");
    auto again = ReadTransArray("DAT");
    EXPECT_EQ(again.KeepAppendedSince(ReadTransArray("DAT")), 0u);
    WriteTransArray(again, "DAT", again.Counter());
    EXPECT_EQ(m_store.Get("DAT"), bytes);
}

TEST_F(TransactionFileTest, ReversingGivesTheStockOfItemLinesBack)
{
    Converted();
    // Sale 2 carries menu version 11, which is passed back with each of its lines.
    m_store.Put("DAT", FileBytes(3, {Sale(1), Sale(2, kToday, 11), Sale(3)}));
    auto list = ReadTransArray("DAT");
    std::vector<std::pair<tordlistitem, std::uint32_t>> given;
    const TStockGiveBack stock{[&](const tordlistitem& line, std::uint32_t version) { given.emplace_back(line, version); }};

    // Removing index 1 of three returns 1, the index now holding sale 3; removing the last of two
    // returns 0; emptying the list returns no index.
    EXPECT_EQ(TransRemove(list, 1, stock), std::optional<std::size_t>(1));
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[0], std::make_pair(Sale(2).order.lines[0], 11u));
    EXPECT_EQ(given[1], std::make_pair(Sale(2).order.lines[1], 11u));
    EXPECT_EQ(Numbers(list), (std::vector<std::uint32_t>{1, 3}));

    EXPECT_EQ(TransRemove(list, 1, stock), std::optional<std::size_t>(0));
    EXPECT_EQ(TransRemove(list, 0, stock), std::nullopt);
    EXPECT_TRUE(list.empty());
}

TEST_F(TransactionFileTest, StartUpConvertsOnceAndNeverOnAClient)
{
    // Two sales both numbered 2, so a rewrite has a number to repair.
    const std::vector<transrec> stored{Sale(2), Sale(2)};
    const struct {
        const char* name;
        bool era;
        bool erb;
        TTerminalRole role;
        bool rewritten;
    } cases[] = {
        {"no markers", false, false, TTerminalRole::Standalone, true},
        {"only ERA", true, false, TTerminalRole::Standalone, true},
        {"both markers", true, true, TTerminalRole::Standalone, false},
        {"client", false, false, TTerminalRole::Client, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(m_store.Path("ERA").c_str());
        std::remove(m_store.Path("ERB").c_str());
        if (c.era)
            Touch(m_store.Path("ERA"));
        if (c.erb)
            Touch(m_store.Path("ERB"));
        // Without ERB the stored records have no extension block; with it they have a version-3
        // block.
        const int extension = c.erb ? 3 : -1;
        const std::string before = FileBytes(1, stored, extension);
        m_store.Put("DAT", before);
        m_store.Put("SPT", FileBytes(8, {Sale(8)}, extension));

        const auto counters = LoadTransactionFiles(c.role);
        // Converting repairs the second 2 to 3 and raises the sales counter to 3; without a
        // rewrite the header's 1 comes back, and the purchase counter stays 8 either way.
        EXPECT_EQ(counters.sales, c.rewritten ? 3u : 1u);
        EXPECT_EQ(counters.purchase, 8u);
        if (c.rewritten) {
            // Repaired numbers and a version-3 extension block on every record.
            transrec second = WithoutExtension(Sale(3));
            EXPECT_EQ(m_store.Get("DAT"), FileBytes(3, {WithoutExtension(Sale(2)), second}));
            EXPECT_EQ(m_store.Get("SPT"), FileBytes(8, {WithoutExtension(Sale(8))}));
        } else {
            EXPECT_EQ(m_store.Get("DAT"), before);
        }
        // A standalone terminal leaves both markers behind; a client creates none but keeps what
        // was there.
        EXPECT_EQ(m_store.Exists("ERA"), c.role != TTerminalRole::Client || c.era);
        EXPECT_EQ(m_store.Exists("ERB"), c.role != TTerminalRole::Client || c.erb);
        // Start-up creates no RCV file.
        EXPECT_FALSE(m_store.Exists("RCV"));
    }
}

TEST_F(TransactionFileTest, AppendsKeepEachFilesOwnCounter)
{
    Converted();
    // DAT and SPT each keep their own header counter, ending at 2 and 50.
    AddTransDirect(Sale(1), "DAT", 1);
    AddTransDirect(Sale(1), "SPT", 50);
    AddTransDirect(Sale(2), "DAT", 2);
    const auto sales = ReadTransArray("DAT");
    EXPECT_EQ(Numbers(sales), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(sales.Counter(), 2u);
    EXPECT_EQ(ReadTransArray("SPT").Counter(), 50u);
    EXPECT_EQ(ReadTransArray("SPT").size(), 1u);
}

// The counter a payment reads under the write token: the header's, or a higher last number
// (an append by a terminal that stored a lower counter); a file without records or a missing
// one gives what its header says.
TEST_F(TransactionFileTest, TheStoredCounterIsTheHeadersOrTheLastNumber)
{
    Converted();
    EXPECT_EQ(StoredCounter("DAT"), 0u);
    m_store.Put("DAT", FileBytes(12, {}));
    EXPECT_EQ(StoredCounter("DAT"), 12u);
    AddTransDirect(Sale(13), "DAT", 13);
    EXPECT_EQ(StoredCounter("DAT"), 13u);
    // The header says 14 but the last record is 20, so 20 wins; then header 30 over number 21
    // gives 30.
    AddTransDirect(Sale(20), "DAT", 14);
    EXPECT_EQ(StoredCounter("DAT"), 20u);
    AddTransDirect(Sale(21), "DAT", 30);
    EXPECT_EQ(StoredCounter("DAT"), 30u);
}

// Logs the show and hide calls in order, but keeps only the last progress position and the number
// of progress updates.
class TRecordedProgress : public TTransProgress {
public:
    void ShowLoadingAnimation() override { steps.push_back("animation"); }
    void HideLoadingAnimation() override { steps.push_back("no animation"); }
    void ShowProgress(std::uint64_t position, std::uint64_t maximum) override
    {
        last = {position, maximum};
        ++updates;
    }
    void HideProgress() override { steps.push_back("no progress"); }

    std::vector<std::string> steps;
    std::pair<std::uint64_t, std::uint64_t> last;
    int updates = 0;
};

TEST_F(TransactionFileTest, LongFilesShowTheLoadingAnimation)
{
    Converted();
    // 1024 and 1025 records sit on either side of the count above which the animation shows.
    for (std::uint32_t count : {1024u, 1025u}) {
        SCOPED_TRACE(count);
        TTransArray list;
        for (std::uint32_t i = 1; i <= count; ++i)
            list.Add(Sale(i));
        const std::vector<std::string> expected =
            count > 1024 ? std::vector<std::string>{"animation", "no progress", "no animation"}
                         : std::vector<std::string>{"no progress"};

        TRecordedProgress writing;
        WriteTransArray(list, "DAT", count, &writing);
        EXPECT_EQ(writing.steps, expected);
        // The last progress report while writing is position 0 out of the record count.
        EXPECT_EQ(writing.last, std::make_pair(std::uint64_t{0}, std::uint64_t{count}));

        TRecordedProgress reading;
        EXPECT_EQ(ReadTransArray("DAT", {.progress = &reading}).size(), count);
        EXPECT_EQ(reading.steps, expected);
        // Reading ends at the full count, after one update, or after two above 1024 records.
        EXPECT_EQ(reading.last, std::make_pair(std::uint64_t{count}, std::uint64_t{count}));
        EXPECT_EQ(reading.updates, count > 1024 ? 2 : 1);
    }
}

} // namespace
} // namespace zentova
