// Transaction files damaged inside their counted records, without their conversion markers, or
// appended to without the marker "ERB": no record that still reads is ever cut or rewritten, the
// whole original is kept beside the file, the staff are told, and sales go on.
#include "sales/transaction_file.h"

#include "sales/transaction_scan.h"
#include "sales_store.h"
#include "store/damaged_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace zentova {
namespace {

using testing::Numbers;
using testing::ReadFileBytes;
using testing::TBytes;
using testing::TSalesStore;

constexpr TDateTime kDamageDay = 45000.5;

transrec DamageSale(std::uint32_t number, const std::string& paymentType = "Cash")
{
    transrec record;
    record.number = number;
    record.dateTime = kDamageDay;
    record.menuVersion = 3;
    record.receiptHeader = "Harbour Cafe";
    record.user = "Ben";
    record.order.lines = {{2, 5, 0, {{1.0, 0.5}}}, {0, 1, 0, {}}};
    record.paymentType = paymentType;
    return record;
}

std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last, std::uint32_t without = 0)
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = first; n <= last; ++n)
        if (n != without)
            numbers.push_back(n);
    return numbers;
}

// A record as files were written before the extension block: no VAT rules onwards.
std::string OldRecord(std::uint32_t number)
{
    return TBytes()
        .U32(number)
        .F64(kDamageDay)
        .U32(3)
        .U8(1)
        .Str1("Harbour Cafe")
        .Str2("Ben")
        .U16(1)
        .U8(2)
        .U8(5)
        .F64(0)
        .U16(0)
        .F64(-1)
        .F64(-1)
        .Str();
}

class TransactionDamageTest : public ::testing::Test {
protected:
    TransactionDamageTest()
    {
        Touch(m_store.Path("ERA"));
        Touch(m_store.Path("ERB"));
        SetDamageReporter([this](const std::string& text) { told.push_back(text); });
    }
    ~TransactionDamageTest() override { SetDamageReporter({}); }

    // A sales file of `count` sales numbered from 1, and where each record begins.
    std::string Shop(std::uint32_t count, std::vector<std::uint64_t>* starts = nullptr)
    {
        TTransArray list;
        for (std::uint32_t n = 1; n <= count; ++n)
            list.Add(DamageSale(n));
        WriteTransArray(list, "DAT", count);
        const std::string bytes = m_store.Get("DAT");
        if (starts) {
            const TTransFileScan scan = ScanTransBytes({bytes.begin(), bytes.end()}, TTransExtension::Present);
            for (const TRecordSpan& span : scan.records)
                starts->push_back(span.start);
        }
        return bytes;
    }
    bool ToldAbout(const std::string& code) const
    {
        const std::string path = m_store.Path(code);
        for (const std::string& text : told)
            if (text.find("\"" + path + "\"") != std::string::npos && text.find(path + ".damaged") != std::string::npos)
                return true;
        return false;
    }

    TSalesStore m_store;
    TFixedClock m_clock{kDamageDay};
    std::vector<std::string> told;
};

void SetWord(std::string& bytes, std::uint64_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// Offsets inside a record of DamageSale(): number 4, date 8, version 4, table 1, header 1 + 12.
constexpr std::uint64_t kUserLength = 4 + 8 + 4 + 1 + 1 + 12;
constexpr std::uint64_t kLineCount = kUserLength + 2 + 3;

TEST_F(TransactionDamageTest, AnAppendKeepsEveryRecordThatReadsAndACopyOfTheWhole)
{
    std::vector<std::uint64_t> starts;
    const std::string clean = Shop(200, &starts);
    const struct {
        const char* name;
        std::function<std::string()> damage;
        std::vector<std::uint32_t> kept; // of the 200, in the live file after the append
    } cases[] = {
        {"record 100's user name 65535 long",
         [&] {
             std::string bytes = clean;
             SetWord(bytes, starts[99] + kUserLength, 0xFFFF);
             return bytes;
         },
         Range(1, 200, 100)},
        {"record 100's line count 65535",
         [&] {
             std::string bytes = clean;
             SetWord(bytes, starts[99] + kLineCount, 0xFFFF);
             return bytes;
         },
         Range(1, 200, 100)},
        {"the header counting 2147483647 records",
         [&] {
             std::string bytes = clean;
             SetWord(bytes, 4, 0xFFFF);
             SetWord(bytes, 6, 0x7FFF);
             return bytes;
         },
         Range(1, 200)},
        {"the header counting 150 records", [&] {
             std::string bytes = clean;
             SetWord(bytes, 4, 150);
             return bytes;
         },
         Range(1, 200)},
        {"cut inside record 150", [&] { return clean.substr(0, starts[149] + 30); }, Range(1, 149)},
        {"cut inside record 1", [&] { return clean.substr(0, starts[0] + 10); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        for (const char* copy : {".damaged", ".damaged2"})
            std::remove((m_store.Path("DAT") + copy).c_str());
        std::remove((m_store.Path("DAT") + ".tail").c_str());
        const std::string damaged = c.damage();
        m_store.Put("DAT", damaged);

        AddTransDirect(DamageSale(201), "DAT", 201);

        EXPECT_TRUE(ToldAbout("DAT"));
        std::vector<std::uint32_t> expected = c.kept;
        expected.push_back(201);
        told.clear();
        EXPECT_EQ(Numbers(ReadTransArray("DAT")), expected);
        EXPECT_TRUE(told.empty()) << "the mended file reads cleanly";
        EXPECT_EQ(ReadFileBytes(m_store.Path("DAT") + ".damaged"), damaged);
    }
}

TEST_F(TransactionDamageTest, AReadOfADamagedFileTellsAndShowsEveryRecordThatReads)
{
    std::vector<std::uint64_t> starts;
    std::string bytes = Shop(200, &starts);
    SetWord(bytes, starts[99] + kUserLength, 0xFFFF);
    m_store.Put("DAT", bytes);

    EXPECT_EQ(Numbers(ReadTransArray("DAT")), Range(1, 200, 100));
    EXPECT_TRUE(ToldAbout("DAT"));
    EXPECT_EQ(m_store.Get("DAT"), bytes);
    EXPECT_EQ(ReadFileBytes(m_store.Path("DAT") + ".damaged"), bytes);
}

TEST_F(TransactionDamageTest, OnlyATornTailIsCutWithoutACopy)
{
    const std::string clean = Shop(3);
    m_store.Put("DAT", clean + clean.substr(8, 20));
    std::remove((m_store.Path("DAT") + ".tail").c_str());
    AddTransDirect(DamageSale(4), "DAT", 4);
    EXPECT_EQ(Numbers(ReadTransArray("DAT")), Range(1, 4));
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(m_store.Exists("DAT.dynamic.damaged"));
}

TEST_F(TransactionDamageTest, TheConversionLeavesACurrentFileAloneAndNeverLosesRecords)
{
    // Markers lost from a shop whose sales file is already in the current layout.
    const std::string current = Shop(200);
    std::remove(m_store.Path("ERA").c_str());
    std::remove(m_store.Path("ERB").c_str());
    EXPECT_EQ(LoadTransactionFiles(TTerminalRole::Standalone).sales, 200u);
    EXPECT_EQ(m_store.Get("DAT"), current);
    EXPECT_TRUE(m_store.Exists("ERA") && m_store.Exists("ERB"));
    EXPECT_EQ(Numbers(ReadTransArray("DAT")), Range(1, 200));
    EXPECT_TRUE(told.empty());

    // A file of the old layout is converted, its original kept.
    std::string old = TBytes().U32(3).U32(3).Str();
    for (std::uint32_t n = 1; n <= 3; ++n)
        old += OldRecord(n);
    m_store.Put("DAT", old);
    std::remove(m_store.Path("ERB").c_str());
    EXPECT_EQ(LoadTransactionFiles(TTerminalRole::Standalone).sales, 3u);
    EXPECT_EQ(ReadFileBytes(m_store.Path("DAT") + ".unconverted"), old);
    EXPECT_EQ(Numbers(ReadTransArray("DAT")), Range(1, 3));
    EXPECT_TRUE(m_store.Exists("ERB"));

    // One that does not read whole in either layout is left as it is, and so are the markers.
    const std::string cut = old.substr(0, old.size() - 5);
    m_store.Put("DAT", cut);
    std::remove(m_store.Path("ERB").c_str());
    LoadTransactionFiles(TTerminalRole::Standalone);
    EXPECT_EQ(m_store.Get("DAT"), cut);
    EXPECT_FALSE(m_store.Exists("ERB"));
    EXPECT_TRUE(ToldAbout("DAT"));
}

TEST_F(TransactionDamageTest, AppendsWithoutTheMarkerKeepEveryEarlierByte)
{
    std::remove(m_store.Path("ERB").c_str());
    AddTransDirect(DamageSale(1, "Cash"), "DAT", 1);
    const std::string one = m_store.Get("DAT");
    AddTransDirect(DamageSale(2, "Card"), "DAT", 2);
    AddTransDirect(DamageSale(3, "Voucher"), "DAT", 3);
    const std::string three = m_store.Get("DAT");
    const std::size_t record = one.size() - 8;
    // "Voucher" is three bytes longer than "Cash" and "Card".
    EXPECT_EQ(three.size(), 8 + 3 * record + 3);
    EXPECT_EQ(three.substr(8, record), one.substr(8));

    std::vector<std::string> types;
    for (const transrec& sale : ReadTransArray("DAT"))
        types.push_back(sale.paymentType);
    EXPECT_EQ(types, (std::vector<std::string>{"Cash", "Card", "Voucher"}));
    EXPECT_TRUE(told.empty());
}

TEST_F(TransactionDamageTest, AnAppendOntoAnOldLayoutFileWritesItAgainInTheCurrentOne)
{
    // The sale appended has an extension block; the records before it must get theirs too, or
    // the file would be read in neither layout afterwards. Whole files and damaged ones alike.
    std::string whole = TBytes().U32(3).U32(3).Str();
    for (std::uint32_t n = 1; n <= 3; ++n)
        whole += OldRecord(n);
    std::string damaged = TBytes().U32(6).U32(6).Str();
    for (std::uint32_t n = 1; n <= 6; ++n)
        damaged += n == 3 ? std::string(7, '\xFF') : OldRecord(n);
    const struct {
        const char* name;
        std::string bytes;
        bool marker;
        std::vector<std::uint32_t> numbers;
        const char* copy;
    } cases[] = {
        {"whole, marker", whole, true, Range(1, 4), "DAT.dynamic.unconverted"},
        {"whole, no marker", whole, false, Range(1, 4), "DAT.dynamic.unconverted"},
        {"damaged, marker", damaged, true, Range(1, 7, 3), "DAT.dynamic.damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((m_store.Path("DAT") + ".unconverted").c_str());
        std::remove((m_store.Path("DAT") + ".damaged").c_str());
        std::remove((m_store.Path("DAT") + ".tail").c_str());
        if (c.marker)
            Touch(m_store.Path("ERB"));
        else
            std::remove(m_store.Path("ERB").c_str());
        m_store.Put("DAT", c.bytes);
        const std::uint32_t next = c.numbers.back();
        AddTransDirect(DamageSale(next, "Card"), "DAT", next);
        const TTransArray read = ReadTransArray("DAT");
        EXPECT_EQ(Numbers(read), c.numbers);
        EXPECT_EQ(read[read.size() - 1].paymentType, "Card");
        EXPECT_EQ(ReadFileBytes(m_store.Path(c.copy)), c.bytes);
        const std::string now = m_store.Get("DAT");
        EXPECT_TRUE(ScanTransBytes({now.begin(), now.end()}, TTransExtension::Present).Intact());
    }
}

// Files a fuzzing run found, each a first byte (odd: the marker "ERB" is there) and the sales
// file's bytes: whatever the reader makes of them must survive a rewrite unchanged, and an append
// must add one record to what it read. The first is rewritten from damaged records that are
// nothing like a sale; the second is in the old layout although the marker says otherwise.
TEST_F(TransactionDamageTest, WhatIsReadSurvivesARewriteAndAnAppend)
{
    const TTransReadOptions everything{.lookBackDays = 0xFFFFFFFFu};
    for (const char* name : {"rewritten-from-damage.bin", "old-layout-with-marker.bin"}) {
        SCOPED_TRACE(name);
        const std::string input = ReadFileBytes(std::string(ZENTOVA_TEST_DATA_DIR) + "/transaction_files/" + name);
        ASSERT_FALSE(input.empty());
        std::remove((m_store.Path("DAT") + ".tail").c_str());
        if (input[0] & 1)
            Touch(m_store.Path("ERB"));
        else
            std::remove(m_store.Path("ERB").c_str());
        m_store.Put("DAT", input.substr(1));
        if (!(input[0] & 1))
            LoadTransactionFiles(TTerminalRole::Standalone);

        const TTransArray read = ReadTransArray("DAT", everything);
        WriteTransArray(read, "PHF", read.Counter());
        WriteTransArray(ReadTransArray("PHF", everything), "PDF", read.Counter());
        EXPECT_EQ(m_store.Get("PDF"), m_store.Get("PHF"));

        transrec sale = DamageSale(read.Counter() + 1);
        AddTransDirect(sale, "DAT", sale.number);
        EXPECT_EQ(ReadTransArray("DAT", everything).size(), read.size() + 1);
    }
}

} // namespace
} // namespace zentova
