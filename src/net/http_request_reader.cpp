// The request head reader: one line at a time, each line ended by a line feed or by its time.
#include "net/http_request_reader.h"

#include "common/text_utils.h"

#include <cctype>

namespace zentova {

THTTPRequestReader::THTTPRequestReader(TClock::time_point now, THTTPPostTargets postTargets)
    : m_postTargets(std::move(postTargets))
    , m_headStart(now)
    , m_lineStart(now)
{
}

std::size_t THTTPRequestReader::Feed(const char* data, std::size_t size, TClock::time_point now)
{
    std::size_t used = 0;
    if (!m_finished && now >= HeadDeadline())
        MarkBroken();
    while (!m_finished && used < size) {
        char byte = data[used++];
        if (m_stage == TStage::DroppedHead) {
            DropByte(byte);
            continue;
        }
        if (m_stage == TStage::Body) {
            m_body.push_back(byte);
            m_finished = m_body.size() == m_bodyLength;
            continue;
        }
        m_line.push_back(byte);
        if (!m_haveRequestLine && m_line.size() > kMaxLineLength) {
            // Too long a target is told to the client, once the rest of its head has passed.
            m_tooLong = true;
            m_stage = TStage::DroppedHead;
            m_dropped = m_line.size();
            m_droppedLine = m_line.size();
            m_line.clear();
            continue;
        }
        if (++m_headLength > kMaxHeadLength || m_line.size() > kMaxLineLength) {
            MarkBroken();
            break;
        }
        if (byte == '\n')
            EndLine(now);
    }
    return used;
}

void THTTPRequestReader::DropByte(char byte)
{
    if (++m_dropped > kMaxDroppedHead) {
        MarkBroken();
        return;
    }
    if (byte == '\n') {
        m_finished = m_droppedLine == 0;
        m_droppedLine = 0;
    } else if (byte != '\r') {
        ++m_droppedLine;
    }
}

std::string THTTPRequestReader::Header(const std::string& name) const
{
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string wanted = lower(name);
    for (const std::string& line : m_headers) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || lower(line.substr(0, colon)) != wanted)
            continue;
        const std::size_t start = line.find_first_not_of(" \t", colon + 1);
        const std::size_t end = line.find_last_not_of(" \t\r");
        return start == std::string::npos || end < start ? std::string() : line.substr(start, end - start + 1);
    }
    return {};
}

void THTTPRequestReader::CheckTime(TClock::time_point now)
{
    // A connection that has sent nothing at all asked for nothing: browsers open one ahead of
    // the page they may load next (a refresh a few seconds away, say) and send on it later. It
    // is closed without an answer, which such a browser takes as a reason to connect anew; an
    // answer (an empty request line is no GET) would be shown as that page. Its time is short,
    // so that idle connections cannot pile up.
    if (!m_finished && m_headLength == 0 && now >= m_headStart + kFirstByteTimeLimit) {
        MarkBroken();
        return;
    }
    // A line whose time is up may still complete the head, so it ends first. A body or a
    // dropped head has only the head's time.
    if (!m_finished && m_stage == TStage::Head && now >= LineDeadline())
        EndLine(now);
    if (!m_finished && now >= HeadDeadline())
        MarkBroken();
}

void THTTPRequestReader::EndOfInput()
{
    // A body cut short is no request; a dropped head has been told enough.
    if (m_stage == TStage::Body)
        MarkBroken();
    if (m_stage == TStage::DroppedHead)
        m_finished = true;
    // At most three rounds: an empty request line or an empty header line ends the head, and a
    // body still to come is cut short.
    while (!m_finished) {
        EndLine(m_lineStart);
        if (m_stage == TStage::Body && !m_finished)
            MarkBroken();
    }
}

void THTTPRequestReader::MarkBroken()
{
    m_broken = true;
    m_finished = true;
    m_line.clear();
}

bool THTTPRequestReader::IsGet() const
{
    return !m_post && m_requestLine.find("GET ") != std::string::npos;
}

std::string THTTPRequestReader::Target() const
{
    // After "POST " for a POST that is served; after the first 4 characters for anything else.
    const std::size_t start = m_post ? 5 : 4;
    if (m_requestLine.size() <= start)
        return {};
    std::size_t end = m_requestLine.find(' ', start);
    return m_requestLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string THTTPRequestReader::ReadLine(std::string line)
{
    if (line.size() >= 2 && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return line;
}

void THTTPRequestReader::EndLine(TClock::time_point now)
{
    std::string line = ReadLine(std::move(m_line));
    m_line.clear();
    m_lineStart = now;
    if (!m_haveRequestLine) {
        m_haveRequestLine = true;
        m_requestLine = std::move(line);
        if (m_requestLine.rfind("POST ", 0) == 0 && m_postTargets) {
            const std::size_t end = m_requestLine.find(' ', 5);
            m_post = m_postTargets(m_requestLine.substr(5, end == std::string::npos ? std::string::npos : end - 5));
        }
        // Anything else is answered at once, without reading its headers.
        m_finished = !IsGet() && !m_post;
    } else if (RemoveSpecialCharacters(line).empty()) {
        EndHead();
    } else {
        m_headers.push_back(std::move(line));
    }
}

void THTTPRequestReader::EndHead()
{
    m_finished = true;
    if (!m_post)
        return;
    const std::string length = Header("Content-Length");
    std::size_t count = 0;
    for (char c : length) {
        if (c < '0' || c > '9' || count > kMaxBodyLength) {
            m_bodyTooLarge = true;
            return;
        }
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    if (count > kMaxBodyLength) {
        m_bodyTooLarge = true;
        return;
    }
    m_bodyLength = count;
    if (count > 0) {
        m_stage = TStage::Body;
        m_finished = false;
    }
}

} // namespace zentova
