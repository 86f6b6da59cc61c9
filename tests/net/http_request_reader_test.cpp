/*
 * Drives THTTPRequestReader with explicit time points instead of sleeping, so every deadline is
 * checked to the millisecond. Feed takes a chunk and a time and returns how many bytes it used,
 * leaving any bytes after the head for the caller. CheckTime ends lines, heads or silent
 * connections whose time is up, and EndOfInput ends whatever is open. The outcome is read from
 * Finished, Broken, TooLong and BodyTooLarge and from the request line, target, headers and body.
 * An optional predicate names the POST targets whose body is read.
 */
#include "net/http_request_reader.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using TClock = THTTPRequestReader::TClock;
using std::chrono::milliseconds;

TEST(HTTPRequestReaderTest, ReadLineDropsTheLineEnd)
{
    struct Case {
        const char* line;
        const char* read;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n", "GET / HTTP/1.1"},
        {"GET / HTTP/1.1\n", "GET / HTTP/1.1"},
        {"\r\n", ""},
        {"\n", "\n"}, // a line of one character keeps it
        {"a\n", "a"},
        {"ab\r", "ab\r"}, // a carriage return alone is no line end
        {"", ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(THTTPRequestReader::ReadLine(test.line), test.read) << test.line;
}

TEST(HTTPRequestReaderTest, TargetIsTheTextAfterFourCharactersUpToTheNextSpace)
{
    struct Case {
        const char* requestLine;
        bool isGet;
        const char* target;
    };
    // The target is cut from the fifth character up to the next space, whatever the method. "XGET
    // /a b" has a space at index 4, so its target is empty. "GET\t/a" has "/a" at index 4, but the
    // tab keeps it from being a GET.
    const Case cases[] = {
        {"GET /index.html?x=1 HTTP/1.1", true, "/index.html?x=1"},
        {"GET /a", true, "/a"},
        {"GET ", true, ""},
        {"XGET /a b", true, ""}, // "GET " anywhere counts; the target still starts after 4 characters
        {"POST /a HTTP/1.1", false, ""},
        {"GET\t/a", false, "/a"},
    };
    const auto now = TClock::now();
    for (const Case& test : cases) {
        THTTPRequestReader reader(now);
        std::string bytes = std::string(test.requestLine) + "\r\n\r\n";
        reader.Feed(bytes.data(), bytes.size(), now);
        ASSERT_TRUE(reader.Finished()) << test.requestLine;
        EXPECT_EQ(reader.RequestLine(), test.requestLine);
        EXPECT_EQ(reader.IsGet(), test.isGet) << test.requestLine;
        EXPECT_EQ(reader.Target(), test.target) << test.requestLine;
    }
}

TEST(HTTPRequestReaderTest, HeadEndsAtALineWithoutLettersOrDigits)
{
    const auto now = TClock::now();
    THTTPRequestReader reader(now);
    const std::string head = "GET /a HTTP/1.1\r\nHost: b\r\n:-\t\r\nAfter: c\r\n";
    // The line ":-\t\r\n" is five bytes with no letter or digit, so it ends the head. Feed stops
    // right after it and leaves "After: c\r\n" unused.
    EXPECT_EQ(reader.Feed(head.data(), head.size(), now), head.find(":-") + 5) << "bytes after the head are left";
    EXPECT_TRUE(reader.Finished());
    EXPECT_FALSE(reader.Broken());
    EXPECT_EQ(reader.Target(), "/a");
}

TEST(HTTPRequestReaderTest, LineEndsWhenItsTimeIsUp)
{
    const auto start = TClock::now();
    THTTPRequestReader reader(start);
    // The request line's 5 s count from construction, not from this feed at 4000 ms.
    reader.Feed("GET /slow", 9, start + milliseconds(4000));
    reader.CheckTime(start + milliseconds(4999));
    EXPECT_TRUE(reader.RequestLine().empty()) << "still within the request line's 5 s";
    reader.CheckTime(start + milliseconds(5000));
    EXPECT_EQ(reader.RequestLine(), "GET /slow");
    EXPECT_FALSE(reader.Finished());

    // The header line's time starts when the request line ended; a header line that ends
    // empty by time ends the head.
    reader.Feed(" HTTP/1.1", 9, start + milliseconds(6000));
    reader.CheckTime(start + milliseconds(9999));
    EXPECT_FALSE(reader.Finished());
    // At 10000 ms the second line, begun when the first ended at 5000 ms, ends by time. It is a
    // header, so a third line opens, and only its empty end at 15000 ms closes the head.
    reader.CheckTime(start + milliseconds(10000));
    EXPECT_FALSE(reader.Finished()) << "\" HTTP/1.1\" is a header line with letters";
    reader.CheckTime(start + milliseconds(15000));
    EXPECT_TRUE(reader.Finished());
    EXPECT_EQ(reader.Target(), "/slow");
}

// A client that never sent a byte asked for nothing: its connection ends unanswered, sooner
// than a line's time. One whose first line stopped halfway ends with what it sent.
TEST(HTTPRequestReaderTest, SilentClientEndsUnansweredAndAHalfLineEndsAsItIs)
{
    const auto start = TClock::now();
    THTTPRequestReader silent(start);
    // A reader that never got a byte ends at kFirstByteTimeLimit and counts as Broken.
    silent.CheckTime(start + THTTPRequestReader::kFirstByteTimeLimit - milliseconds(1));
    EXPECT_FALSE(silent.Finished());
    silent.CheckTime(start + THTTPRequestReader::kFirstByteTimeLimit);
    EXPECT_TRUE(silent.Finished());
    EXPECT_TRUE(silent.Broken());

    THTTPRequestReader half(start);
    half.Feed("GE", 2, start);
    // Five seconds after construction the lone "GE" ends as the request line; lacking "GET " it is
    // no GET, yet it is not Broken.
    half.CheckTime(start + milliseconds(5000));
    EXPECT_TRUE(half.Finished());
    EXPECT_FALSE(half.Broken());
    EXPECT_EQ(half.RequestLine(), "GE");
    EXPECT_FALSE(half.IsGet());
}

TEST(HTTPRequestReaderTest, EndOfInputEndsTheLinesAtOnce)
{
    const auto now = TClock::now();
    THTTPRequestReader reader(now);
    // The 21 bytes are the 17-byte request line and the unfinished "Host"; EndOfInput closes both
    // without waiting for time.
    reader.Feed("GET /x HTTP/1.1\r\nHost", 21, now);
    reader.EndOfInput();
    EXPECT_TRUE(reader.Finished());
    EXPECT_FALSE(reader.Broken());
    EXPECT_EQ(reader.Target(), "/x");
}

TEST(HTTPRequestReaderTest, OverlongHeaderOrHeadBreaksTheConnectionAndATooLongTargetIsToldOnceItsHeadHasPassed)
{
    const auto now = TClock::now();
    const std::string longLine = "GET /" + std::string(THTTPRequestReader::kMaxLineLength, 'a');
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    // Each added header is 22 bytes; the loop stops once the head is just over kMaxHeadLength.
    while (manyHeaders.size() <= THTTPRequestReader::kMaxHeadLength)
        manyHeaders += "X-Filler: 0123456789\r\n";
    const std::string longHeader = "GET / HTTP/1.1\r\nCookie: " + std::string(THTTPRequestReader::kMaxLineLength, 'c');
    for (const std::string& input : {longHeader, manyHeaders}) {
        THTTPRequestReader reader(now);
        std::size_t used = reader.Feed(input.data(), input.size(), now);
        EXPECT_TRUE(reader.Broken());
        EXPECT_LT(used, input.size()) << "reading stops at the limit";
    }
    // A target of 100 KB: its head is read past and dropped, and what follows it is left.
    THTTPRequestReader tooLong(now);
    const std::string head = longLine + std::string(100 * 1024, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n";
    // Five bytes of a following request come after the head; Feed returns head.size(), so those
    // bytes are left for later.
    EXPECT_EQ(tooLong.Feed((head + "GET /").data(), head.size() + 5, now), head.size());
    EXPECT_TRUE(tooLong.Finished());
    EXPECT_FALSE(tooLong.Broken());
    EXPECT_TRUE(tooLong.TooLong());
    EXPECT_LE(tooLong.RequestLine().size(), THTTPRequestReader::kMaxLineLength);
    // One beyond what is dropped breaks the connection instead.
    THTTPRequestReader endless(now);
    // longLine is already past the line limit; kMaxDroppedHead more bytes go beyond what may be
    // skipped.
    const std::string flood = longLine + std::string(THTTPRequestReader::kMaxDroppedHead, 'a');
    endless.Feed(flood.data(), flood.size(), now);
    EXPECT_TRUE(endless.Broken());
    // Exactly at the line limit (line feed included) is still a line.
    THTTPRequestReader reader(now);
    // 5 + (kMaxLineLength - 7) + 2 bytes make exactly kMaxLineLength. The target is the slash and
    // the a's, kMaxLineLength - 6: with a limit of 100, that is a 100-byte line and a 94-character
    // target.
    std::string fits = "GET /" + std::string(THTTPRequestReader::kMaxLineLength - 7, 'a') + "\r\n";
    reader.Feed(fits.data(), fits.size(), now);
    EXPECT_FALSE(reader.Broken());
    EXPECT_FALSE(reader.TooLong());
    EXPECT_EQ(reader.Target().size(), THTTPRequestReader::kMaxLineLength - 6);
}

TEST(HTTPRequestReaderTest, APostIsReadWithItsBodyOnlyForTheTargetsThatTakeOne)
{
    const auto now = TClock::now();
    // Only targets beginning with /kitchen take a body; rfind from position 0 is a prefix test.
    const THTTPPostTargets kitchen = [](const std::string& target) { return target.rfind("/kitchen", 0) == 0; };
    struct TCase {
        const char* name;
        std::string input;
        bool post;
        bool finished;
        bool broken;
        bool tooLarge;
        std::string body;
    };
    // The header name matches in any case, and the spaces around its value are ignored. A body
    // short of its length leaves the reader unfinished. A length of 4097, or one that is no
    // number, sets BodyTooLarge without breaking. A POST to another target is not counted as a
    // POST, and its body is not read.
    const TCase cases[] = {
        {"a body", "POST /kitchen/bump HTTP/1.1\r\nHost: a\r\ncontent-length:  7 \r\n\r\nid=1&x=", true, true, false,
         false, "id=1&x="},
        {"a body still coming", "POST /kitchen/bump HTTP/1.1\r\nContent-Length: 9\r\n\r\nid=1", true, false, false, false,
         "id=1"},
        {"no length", "POST /kitchen/bump HTTP/1.1\r\n\r\n", true, true, false, false, ""},
        {"too long", "POST /kitchen/bump HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", true, true, false, true, ""},
        {"a length that is no number", "POST /kitchen HTTP/1.1\r\nContent-Length: -1\r\n\r\nab", true, true, false, true,
         ""},
        {"a target that takes none", "POST /order HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", false, true, false, false, ""},
    };
    for (const TCase& test : cases) {
        THTTPRequestReader reader(now, kitchen);
        reader.Feed(test.input.data(), test.input.size(), now);
        EXPECT_EQ(reader.IsPost(), test.post) << test.name;
        EXPECT_FALSE(reader.IsGet()) << test.name;
        EXPECT_EQ(reader.Finished(), test.finished) << test.name;
        EXPECT_EQ(reader.Broken(), test.broken) << test.name;
        EXPECT_EQ(reader.BodyTooLarge(), test.tooLarge) << test.name;
        EXPECT_EQ(reader.Body(), test.body) << test.name;
    }
    THTTPRequestReader reader(now, kitchen);
    const std::string head = "POST /kitchen/bump HTTP/1.1\r\nHost: 10.0.0.1:51001\r\nORIGIN:http://x\r\nContent-Length: 4\r\n\r\nid=1";
    reader.Feed(head.data(), head.size(), now);
    EXPECT_EQ(reader.Target(), "/kitchen/bump");
    // Header names match whatever their case on either side. A value after a colon with no space
    // is read whole, and an absent header gives an empty string.
    EXPECT_EQ(reader.Header("Origin"), "http://x");
    EXPECT_EQ(reader.Header("host"), "10.0.0.1:51001");
    EXPECT_EQ(reader.Header("Cookie"), "");
    // A body cut short by the end of input is no request.
    THTTPRequestReader cut(now, kitchen);
    // The second case stops 5 bytes short of its 9; ending input there breaks the reader.
    cut.Feed(cases[1].input.data(), cases[1].input.size(), now);
    cut.EndOfInput();
    EXPECT_TRUE(cut.Broken());
}

// Each line within its own time, but the whole head too slow: the connection is given up, however
// the bytes arrive (a line every 4 s, or one byte at a time).
TEST(HTTPRequestReaderTest, HeadThatTakesTooLongBreaksTheConnection)
{
    const auto start = TClock::now();
    const auto limit = std::chrono::duration_cast<milliseconds>(THTTPRequestReader::kHeadTimeLimit);
    THTTPRequestReader byLines(start);
    byLines.Feed("GET / HTTP/1.1\r\n", 16, start);
    auto now = start;
    // A header arrives every 4000 ms, inside each line's 5 s, while the next step stays short of
    // kHeadTimeLimit, so only the head's own limit can end it.
    for (int line = 0; now + milliseconds(4000) < start + limit; ++line) {
        now += milliseconds(4000);
        byLines.CheckTime(now);
        byLines.Feed("X-Slow: 1\r\n", 11, now);
        ASSERT_FALSE(byLines.Finished()) << "line " << line;
    }
    byLines.CheckTime(start + limit);
    EXPECT_TRUE(byLines.Finished());
    EXPECT_TRUE(byLines.Broken());

    THTTPRequestReader byBytes(start);
    byBytes.Feed("GET /", 5, start);
    // A feed at the head's deadline takes no byte: the time is checked before anything is read.
    EXPECT_EQ(byBytes.Feed("a", 1, start + limit), 0u) << "nothing is taken once the head's time is up";
    EXPECT_TRUE(byBytes.Broken());
}

} // namespace
} // namespace zentova
