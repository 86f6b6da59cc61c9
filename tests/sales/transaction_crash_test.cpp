// Crashes in the middle of appending to a transaction file: the file must still load with every
// earlier record, and the next append must give a sound file again.
#include "sales/transaction_file.h"

#include "sales/transaction_scan.h"
#include "sales/transaction_tail.h"
#include "sales_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace zentova {
namespace {

using testing::Numbers;
using testing::ReadFileBytes;
using testing::TSalesStore;
using testing::WriteFileBytes;

constexpr TDateTime kCrashDay = 45000.5;

transrec CrashSale(std::uint32_t number)
{
    transrec record;
    record.number = number;
    record.dateTime = kCrashDay;
    record.menuVersion = 3;
    record.receiptHeader = "Harbour Cafe";
    record.user = "Ben";
    record.order.lines = {{2, 5, 0, {{1.0, 0.5}}}, {2, 6, 0, {}}, {0, 1, 0, {{2.0}}}};
    record.paymentType = "Cash";
    return record;
}

std::vector<transrec> CrashRecords(const TTransArray& list)
{
    return {list.begin(), list.end()};
}

std::vector<std::uint32_t> OneTo(std::uint32_t last)
{
    std::vector<std::uint32_t> numbers(last);
    for (std::uint32_t i = 0; i < last; ++i)
        numbers[i] = i + 1;
    return numbers;
}

std::string WithHeader(std::string bytes, std::uint32_t count)
{
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(count >> (8 * i));
        bytes[static_cast<std::size_t>(4 + i)] = static_cast<char>(count >> (8 * i));
    }
    return bytes;
}

class TransactionCrashTest : public ::testing::Test {
protected:
    TransactionCrashTest()
    {
        Touch(m_store.Path("ERA"));
        Touch(m_store.Path("ERB"));
    }

    // The bytes of a file written whole with these records.
    std::string CleanFile(const std::vector<transrec>& records, std::uint32_t counter) const
    {
        TTransArray list;
        for (const auto& record : records)
            list.Add(record);
        WriteTransArray(list, "PDF", counter);
        return m_store.Get("PDF");
    }

    TSalesStore m_store;
    TFixedClock m_clock{kCrashDay};
    const std::string m_hint = m_store.Path("DAT") + ".tail";
};

TEST_F(TransactionCrashTest, AFileCutInsideItsLastRecordLoadsAndTakesTheNextAppend)
{
    AddTransDirect(CrashSale(1), "DAT", 1);
    AddTransDirect(CrashSale(2), "DAT", 2);
    const std::string two = m_store.Get("DAT");
    const std::string twoHint = ReadFileBytes(m_hint);
    AddTransDirect(CrashSale(3), "DAT", 3);
    const std::string three = m_store.Get("DAT");
    ASSERT_EQ(three.substr(8, two.size() - 8), two.substr(8));

    // The states a crash can leave: the header already counting the torn record (as an older
    // writer left it), or not yet, with or without the hint of the last whole append.
    const struct {
        const char* name;
        std::uint32_t count;
        bool hint;
    } states[] = {
        {"header counts the torn record", 3, false},
        {"header before the record", 2, false},
        {"header before the record, hint of the last append", 2, true},
    };
    for (const auto& state : states) {
        for (std::size_t cut = two.size() + 1; cut <= three.size(); cut += cut + 7 < three.size() ? 7 : 1) {
            SCOPED_TRACE(std::string(state.name) + ", cut at " + std::to_string(cut));
            // A whole record is counted, whether the header counts it yet or not.
            const bool whole = cut == three.size();
            m_store.Put("DAT", WithHeader(three.substr(0, cut), state.count));
            std::remove(m_hint.c_str());
            if (state.hint)
                WriteFileBytes(m_hint, twoHint);

            EXPECT_EQ(Numbers(ReadTransArray("DAT")), whole ? OneTo(3) : OneTo(2));
            // A shorter record than the torn one: no byte of the torn one may stay behind it.
            transrec next = CrashSale(4);
            next.order.lines.resize(1);
            AddTransDirect(next, "DAT", 4);
            std::vector<transrec> expected{CrashSale(1), CrashSale(2), next};
            if (whole)
                expected.insert(expected.begin() + 2, CrashSale(3));
            EXPECT_EQ(CrashRecords(ReadTransArray("DAT")), expected);
            EXPECT_EQ(m_store.Get("DAT"), CleanFile(expected, 4));
        }
    }
}

// An append stopped between its record and its header leaves a whole record the header does not
// count, with or without the hint of the append before. Its number is taken (the next sale gets
// the one after), reads show it, and the next append or the start's settling counts it, all
// without reading the file whole past damage; a settled file is exactly as if the append had
// ended, and appends go on from its hint.
TEST_F(TransactionCrashTest, ARecordTheHeaderDoesNotCountYetIsCountedWithoutAScan)
{
    AddTransDirect(CrashSale(1), "DAT", 1);
    AddTransDirect(CrashSale(2), "DAT", 2);
    const std::string twoHint = ReadFileBytes(m_hint);
    AddTransDirect(CrashSale(3), "DAT", 3);
    const std::string uncounted = WithHeader(m_store.Get("DAT"), 2);
    enum class TNext { Append, Settle };
    const struct {
        const char* name;
        bool hint;
        TNext next;
    } cases[] = {
        {"hint of the append before, then an append", true, TNext::Append},
        {"no hint, then an append", false, TNext::Append},
        {"hint of the append before, then the start", true, TNext::Settle},
        {"no hint, then the start", false, TNext::Settle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_store.Put("DAT", uncounted);
        std::remove(m_hint.c_str());
        if (c.hint)
            WriteFileBytes(m_hint, twoHint);
        const std::uint64_t scans = TransFileScans();

        if (c.hint) {
            EXPECT_EQ(StoredCounter("DAT"), 3u);
        }
        EXPECT_EQ(Numbers(ReadTransArray("DAT")), OneTo(3));
        if (c.next == TNext::Append) {
            AddTransDirect(CrashSale(4), "DAT", 4);
            EXPECT_EQ(m_store.Get("DAT"), CleanFile({CrashSale(1), CrashSale(2), CrashSale(3), CrashSale(4)}, 4));
        } else {
            SettleTransFile("DAT");
            EXPECT_EQ(m_store.Get("DAT"), CleanFile({CrashSale(1), CrashSale(2), CrashSale(3)}, 3));
            EXPECT_EQ(StoredCounter("DAT"), 3u);
            const auto hint = ReadTransTail(m_store.Path("DAT"));
            ASSERT_TRUE(hint);
            EXPECT_EQ(hint->count, 3u);
            EXPECT_EQ(hint->end, m_store.Get("DAT").size());
            AddTransDirect(CrashSale(4), "DAT", 4);
        }
        EXPECT_EQ(StoredCounter("DAT"), 4u);
        EXPECT_EQ(Numbers(ReadTransArray("DAT")), OneTo(4));
        EXPECT_EQ(TransFileScans(), scans);
    }
}

TEST_F(TransactionCrashTest, AWriterKilledAtAnyMomentLeavesALoadableFile)
{
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> delayMicroseconds(0, 25000);
    std::uint32_t inFile = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(done[0]);
            try {
                for (std::uint32_t number = inFile + 1;; ++number) {
                    AddTransDirect(CrashSale(number), "DAT", number);
                    if (::write(done[1], &number, sizeof number) != sizeof number)
                        ::_exit(2);
                }
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(done[1]);
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        std::uint32_t acknowledged = inFile;
        for (std::uint32_t number; ::read(done[0], &number, sizeof number) == sizeof number;)
            acknowledged = number;
        ::close(done[0]);

        // Every acknowledged append is there; the one cut short may or may not be.
        const auto list = ReadTransArray("DAT");
        ASSERT_GE(list.size(), acknowledged);
        ASSERT_LE(list.size(), acknowledged + 1);
        inFile = static_cast<std::uint32_t>(list.size());
        ASSERT_EQ(Numbers(list), OneTo(inFile));
        ASSERT_EQ(list.Counter(), inFile);
    }
    EXPECT_GT(inFile, 0u);
}

} // namespace
} // namespace zentova
