// The request head reader: one line at a time, each line ended by a line feed or by its time.
#include "net/http_request_reader.h"

#include "common/text_utils.h"

namespace zentova {

THTTPRequestReader::THTTPRequestReader(TClock::time_point now)
    : m_headStart(now)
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
        m_line.push_back(byte);
        if (++m_headLength > kMaxHeadLength || m_line.size() > kMaxLineLength) {
            MarkBroken();
            break;
        }
        if (byte == '\n')
            EndLine(now);
    }
    return used;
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
    // A line whose time is up may still complete the head, so it ends first.
    if (!m_finished && now >= LineDeadline())
        EndLine(now);
    if (!m_finished && now >= HeadDeadline())
        MarkBroken();
}

void THTTPRequestReader::EndOfInput()
{
    // At most two rounds: an empty request line or an empty header line ends the head.
    while (!m_finished)
        EndLine(m_lineStart);
}

void THTTPRequestReader::MarkBroken()
{
    m_broken = true;
    m_finished = true;
    m_line.clear();
}

bool THTTPRequestReader::IsGet() const
{
    return m_requestLine.find("GET ") != std::string::npos;
}

std::string THTTPRequestReader::Target() const
{
    if (m_requestLine.size() <= 4)
        return {};
    std::size_t end = m_requestLine.find(' ', 4);
    return m_requestLine.substr(4, end == std::string::npos ? std::string::npos : end - 4);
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
        // Anything but GET is answered at once, without reading its headers.
        m_finished = !IsGet();
    } else if (RemoveSpecialCharacters(line).empty()) {
        m_finished = true;
    }
}

} // namespace zentova
