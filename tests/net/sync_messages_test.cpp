/*
 * Checks the byte layout of the sync messages: orders, presence, counter changes, network time,
 * text, print jobs and the length-prefixed field lists of MakeByte and BreakByte. Each test writes
 * a message, reads it back and checks exact sizes. It then feeds the readers cut, lengthened or
 * wrong-code bytes, which must be refused, either by an empty result or by EBFormatError. One test
 * pins down which codes the server relays and which it keeps.
 */
#include "net/sync_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zentova {
namespace {

// Holds one plain line, one stocked line with details and one amount discount. It also sets a
// selection, so the round trip can show that the selection is dropped.
ordlisttype SampleOrder()
{
    ordlisttype order;
    order.owner = 3;
    order.orderNumber = PackOrderNumber(41, 2);
    order.payPending = true;
    order.selectedLine = 7; // never travels
    tordlistitem plain{4, 9, 0, {}};
    tordlistitem discount{kDiscountCategory, kAmountDiscount, 2.5, {}};
    // Its three detail lists hold 2, 0 and 1 values. Each list costs a two-byte count plus eight
    // bytes per value, so the line totals 12 + 18 + 2 + 10 = 42 bytes.
    tordlistitem stocked{1, 2, 0, {{0.25, 1.5}, {}, {3}}};
    order.lines = {plain, stocked, discount};
    return order;
}

// A default order counts as free, and its owner goes out as 255 in byte 2, after the code in byte
// 0 and the table in byte 1.
TEST(SyncMessages, EmptyOrderIsTenBytesAndAFreeTableSendsOwner255)
{
    ordlisttype order;
    const std::string bytes = WriteOrder(5, order);
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 5);
    // The cast is needed because char may be signed, and there the byte would compare as -1.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[2]), 255);
    const auto read = ReadOrder(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->table, 5);
    EXPECT_EQ(read->order, order);
    EXPECT_TRUE(read->order.IsFree());
}

TEST(SyncMessages, OrderRoundTripKeepsLinesValuesAndDetailsButNotTheSelection)
{
    const ordlisttype order = SampleOrder();
    const std::string bytes = WriteOrder(200, order);
    // Header 10, lines 12 + (12 + 2+16 + 2 + 2+8) + 12.
    EXPECT_EQ(bytes.size(), 10u + 12 + 42 + 12);
    const auto read = ReadOrder(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->table, 200);
    EXPECT_EQ(read->order.owner, 3);
    EXPECT_EQ(read->order.orderNumber, PackOrderNumber(41, 2));
    EXPECT_TRUE(read->order.payPending);
    // The selection was 7 when sent and comes back as the default 0.
    EXPECT_EQ(read->order.selectedLine, 0);
    EXPECT_EQ(read->order.lines, order.lines);
    EXPECT_EQ(read->order.lines[2].value, 2.5);
    // Written again, the same bytes.
    EXPECT_EQ(WriteOrder(read->table, read->order), bytes);
}

TEST(SyncMessages, OwnerTravelsAsItsLowByte)
{
    ordlisttype order;
    order.owner = 300;
    const auto read = ReadOrder(WriteOrder(0, order));
    ASSERT_TRUE(read);
    // Only one byte is sent, so 300 arrives as 44.
    EXPECT_EQ(read->order.owner, 300 & 0xFF);
}

TEST(SyncMessages, EveryCutOrLengthenedOrderIsRefused)
{
    const std::string bytes = WriteOrder(1, SampleOrder());
    // Every strict prefix is refused, from the empty string up to one byte short.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(ReadOrder(bytes.substr(0, length))) << length;
    EXPECT_FALSE(ReadOrder(bytes + '\0'));
    // A line count far beyond what the bytes carry is refused before any list is sized by it.
    std::string huge = WriteOrder(1, ordlisttype{});
    // Bytes 8 and 9, the end of the header, announce 65,535 lines while no line bytes follow.
    huge[8] = '\xFF';
    huge[9] = '\xFF';
    EXPECT_FALSE(ReadOrder(huge));
    std::string otherCode = bytes;
    // Byte 0 is the message code, and any code but 0 is not an order.
    otherCode[0] = 1;
    EXPECT_FALSE(ReadOrder(otherCode));
}

TEST(SyncMessages, UserActiveSendsTheLowByteOfTheIndex)
{
    struct TCase {
        int user;
        bool signedIn;
        std::uint8_t sentUser;
    };
    // 300 keeps only its low byte: 300 - 256 = 44.
    for (const TCase& c : {TCase{0, true, 0}, TCase{7, false, 7}, TCase{255, true, 255}, TCase{300, true, 44}}) {
        const std::string bytes = WriteLanActive(c.user, c.signedIn);
        ASSERT_EQ(bytes.size(), 3u);
        const auto read = ReadLanActive(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->user, c.sentUser) << c.user;
        EXPECT_EQ(read->signedIn, c.signedIn);
    }
    // Presence is exactly three bytes, so two bytes and four bytes are both refused.
    EXPECT_FALSE(ReadLanActive(std::string("\x01\x02", 2)));
    EXPECT_FALSE(ReadLanActive(std::string("\x01\x02\x01\x00", 4)));
}

TEST(SyncMessages, CounterChangesAreSignedDifferences)
{
    struct TCase {
        std::uint32_t from, to;
        std::int32_t difference;
    };
    // The difference wraps modulo 2^32: 0xFFFFFFFF - 0 read as a signed value gives -1.
    for (const TCase& c : {TCase{10, 11, 1}, TCase{11, 10, -1}, TCase{5, 2, -3}, TCase{0, 0xFFFFFFFFu, -1}}) {
        EXPECT_EQ(CounterDifference(c.from, c.to), c.difference);
        for (TNetCode code : {TNetCode::TransactionCounter, TNetCode::OrderCounter}) {
            const std::string bytes = WriteCounterChange(code, c.difference);
            // One code byte plus a four-byte signed difference.
            EXPECT_EQ(bytes.size(), 5u);
            EXPECT_EQ(ReadCounterChange(bytes, code), c.difference);
        }
    }
    // A body with the other counter's code is refused, as is one cut to four bytes.
    EXPECT_FALSE(ReadCounterChange(WriteCounterChange(TNetCode::OrderCounter, 1), TNetCode::TransactionCounter));
    EXPECT_FALSE(ReadCounterChange(std::string("\x07\x01\x00\x00", 4), TNetCode::TransactionCounter));
}

TEST(SyncMessages, TimeAndTextMessages)
{
    const std::string time = WriteNetworkTime(46000.75);
    // A code byte plus eight bytes, and 46000.75 must come back exactly.
    EXPECT_EQ(time.size(), 9u);
    EXPECT_EQ(ReadNetworkTime(time), 46000.75);
    EXPECT_FALSE(ReadNetworkTime(time.substr(0, 8)));
    // The embedded NUL survives, so text is carried by its length, not ended by a terminator.
    const std::string page = WriteTextMessage(TNetCode::PageResponse, std::string("key\0<html>", 10));
    EXPECT_EQ(ReadTextMessage(page, TNetCode::PageResponse), std::string("key\0<html>", 10));
    // A message holding only its code reads as empty text, not as a refusal.
    EXPECT_EQ(ReadTextMessage(CodeMessage(TNetCode::PageRequest), TNetCode::PageRequest), "");
    EXPECT_FALSE(ReadTextMessage(page, TNetCode::PageRequest));
}

TEST(SyncMessages, OnlyTheRequestsAndPrivateAnswersStayOnTheServer)
{
    const std::vector<TNetCode> kept = {TNetCode::RequestWrite, TNetCode::ConfirmWrite, TNetCode::RequestAll,
                                        TNetCode::HtmlReady,    TNetCode::PageResponse, TNetCode::NetworkPrint,
                                        TNetCode::RequestTime,  TNetCode::KitchenCards, TNetCode::OpenDrawer};
    // Every code below kNetCodeCount is relayed unless it is in the kept list.
    for (int value = 0; value < kNetCodeCount; ++value) {
        const auto code = static_cast<TNetCode>(value);
        const bool isKept = std::find(kept.begin(), kept.end(), code) != kept.end();
        EXPECT_EQ(IsRelayed(code), !isKept) << value;
    }
    EXPECT_EQ(MessageCode(std::string(1, '\x11')), TNetCode::NetworkTime);
    EXPECT_EQ(MessageCode(std::string(1, '\x12')), TNetCode::KitchenCards);
    EXPECT_EQ(MessageCode(std::string(1, '\x13')), TNetCode::OpenDrawer);
    // 0x13 is the last known code, so 0x14 and an empty body give no code.
    EXPECT_FALSE(MessageCode(std::string(1, '\x14')));
    EXPECT_FALSE(MessageCode(""));
}

TEST(SyncMessages, PrintJobCarriesSevenLengthPrefixedFields)
{
    const TNetworkPrintJob job{std::string("BM\0\x01pixels", 10), "Kitchen", "Receipt 12", std::string("\0\x01", 2),
                               7.5, -1, 0.5};
    const std::string bytes = WritePrintJob(job);
    // One code byte, seven four-byte lengths, 29 bytes of text fields and three eight-byte numbers
    // make 82 bytes in all.
    EXPECT_EQ(bytes.size(), 1 + 7 * 4 + 10 + 7 + 10 + 2 + 3 * 8);
    EXPECT_EQ(ReadPrintJob(bytes), job);
    // Samples every third cut point and skips length 0.
    for (std::size_t length = 1; length < bytes.size(); length += 3)
        EXPECT_FALSE(ReadPrintJob(bytes.substr(0, length))) << length;
    // A body of only two fields is refused as a print job.
    EXPECT_FALSE(ReadPrintJob(WriteTextMessage(TNetCode::NetworkPrint, MakeByte({"a", "b"}))));
}

TEST(SyncMessages, BreakByteRefusesLengthsPastTheEndOrOverTheLimit)
{
    // Empty fields and a 1000-byte field survive the round trip.
    EXPECT_EQ(BreakByte(MakeByte({"", "ab", std::string(1000, 'x')})),
              (std::vector<std::string>{"", "ab", std::string(1000, 'x')}));
    EXPECT_TRUE(BreakByte("").empty());
    // Announces 5 bytes where only 4 follow.
    EXPECT_THROW(BreakByte(std::string("\x05\x00\x00\x00" "abcd", 8)), EBFormatError);
    // Two bytes cannot hold a whole four-byte length.
    EXPECT_THROW(BreakByte(std::string("\x01\x00", 2)), EBFormatError);
    // 33,554,433 announced: over the limit even before the bytes are looked at.
    EXPECT_THROW(BreakByte(std::string("\x01\x00\x00\x02", 4)), EBFormatError);
    try {
        // A length of 9 with no bytes after it must throw, and the message text is fixed.
        BreakByte(std::string("\x09\x00\x00\x00", 4));
        FAIL();
    } catch (const EBFormatError& error) {
        EXPECT_STREQ(error.what(), "B Format Error.");
    }
}

} // namespace
} // namespace zentova
