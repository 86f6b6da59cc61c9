// Reads the head of one HTTP request from bytes as they arrive: the request line, then header
// lines up to an empty one, and the short body of a POST to a target that takes one. No sockets
// here, so the web server can watch many connections from one thread and the reader can be fed
// arbitrary input on its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zentova {

// Whether a POST to the target is read (its head and body) to be served; empty: none is.
using THTTPPostTargets = std::function<bool(const std::string& target)>;

class THTTPRequestReader {
public:
    using TClock = std::chrono::steady_clock;

    // A line ends at its line feed or when this much time has passed since it began.
    static constexpr std::chrono::seconds kLineTimeLimit{5};
    // A connection that has sent no byte this long after it began asked for nothing.
    static constexpr std::chrono::seconds kFirstByteTimeLimit{2};
    // The whole head must arrive within this time of the connection's start, however often the
    // client sends a line; a slower one is treated like a broken connection, so that a client
    // sending a line every few seconds cannot hold its connection for hours.
    static constexpr std::chrono::seconds kHeadTimeLimit{20};
    // No page of ours needs longer lines; a longer one, or a head beyond the second limit, is
    // treated like a broken connection so that a client cannot make the server hold megabytes.
    static constexpr std::size_t kMaxLineLength = 16 * 1024;
    static constexpr std::size_t kMaxHeadLength = 64 * 1024;
    // A request line longer than kMaxLineLength is answered "414 URI Too Long": the rest of its
    // head is read and dropped, up to this much, so that closing does not reset the connection
    // under the answer.
    static constexpr std::size_t kMaxDroppedHead = 1024 * 1024;
    // The body of a POST; a longer one is answered "413 Payload Too Large" unread.
    static constexpr std::size_t kMaxBodyLength = 4096;

    explicit THTTPRequestReader(TClock::time_point now, THTTPPostTargets postTargets = {});

    // Takes bytes that arrived at `now`; returns how many were used (none once Finished).
    std::size_t Feed(const char* data, std::size_t size, TClock::time_point now);
    // Ends the current line when its time is up, and breaks off a head that is not complete when
    // its own time is up, or a connection that has sent no byte within kFirstByteTimeLimit;
    // call when no bytes came for a while.
    void CheckTime(TClock::time_point now);
    // The peer sent its last byte: every line still to read ends with what it holds, exactly as
    // if its time had run out (nothing more can arrive to extend it).
    void EndOfInput();
    // A receive error: nothing more is read and no answer is written.
    void MarkBroken();

    // The head has been read (or the connection broke); nothing more is taken.
    bool Finished() const { return m_finished; }
    bool Broken() const { return m_broken; }
    // Only a request line containing "GET " (case-sensitive, anywhere) is served, and a POST
    // to a target that takes one.
    bool IsGet() const;
    // A request line beginning "POST " whose target takes a POST: its body has been read.
    bool IsPost() const { return m_post; }
    // The request line was longer than kMaxLineLength; it is not kept.
    bool TooLong() const { return m_tooLong; }
    // A POST whose body is longer than kMaxBodyLength, or whose length does not read.
    bool BodyTooLarge() const { return m_bodyTooLarge; }
    // The value of a header line (the name compared without case, the value without the spaces
    // around it); empty when there is none.
    std::string Header(const std::string& name) const;
    const std::string& Body() const { return m_body; }
    const std::string& RequestLine() const { return m_requestLine; }
    // The text after the request line's first 4 characters up to the next space.
    std::string Target() const;
    // When the current line's time runs out.
    TClock::time_point LineDeadline() const { return m_lineStart + kLineTimeLimit; }
    // When the whole head's time runs out.
    TClock::time_point HeadDeadline() const { return m_headStart + kHeadTimeLimit; }

    // The line as it is handed on: a final line feed and then a carriage return before it are
    // dropped, but only from lines of at least 2 characters.
    static std::string ReadLine(std::string line);

private:
    enum class TStage { Head, DroppedHead, Body };

    void EndLine(TClock::time_point now);
    void EndHead();
    void DropByte(char byte);

    const THTTPPostTargets m_postTargets;
    TStage m_stage = TStage::Head;
    std::string m_line;
    std::vector<std::string> m_headers;
    std::string m_body;
    std::size_t m_bodyLength = 0;
    std::size_t m_dropped = 0;
    // Bytes of the dropped line so far, carriage returns left out; 0 right after a line feed.
    std::size_t m_droppedLine = 0;
    bool m_post = false;
    bool m_tooLong = false;
    bool m_bodyTooLarge = false;
    std::string m_requestLine;
    TClock::time_point m_headStart;
    TClock::time_point m_lineStart;
    std::size_t m_headLength = 0;
    bool m_haveRequestLine = false;
    bool m_finished = false;
    bool m_broken = false;
};

} // namespace zentova
