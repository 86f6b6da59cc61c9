// HTTP/1.0 GET over the socket layer: one request, the answer read until the server closes.
#include "net/url_download.h"

#include "net/socket_layer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>

namespace zentova {
namespace {

// DownloadUrlToFile loops for hop 0 through 5, so it makes one request for the URL itself plus at
// most five redirects; a sixth redirect ends in false.
constexpr int kMaxRedirects = 5;
// Answers larger than this are not an update notice or a helper file; refuse them.
constexpr std::size_t kMaxAnswerBytes = 256u * 1024 * 1024;

// Built only by SplitUrl, which has already refused spaces, control characters and '@', so the
// fields go into the request line and Host header as they are.
struct TUrlParts {
    std::string hostAndPort; // "host:port" as the socket layer resolves it
    std::string hostHeader;
    std::string path;
};

// Works on its own copy; the cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<TUrlParts> SplitUrl(const std::string& url)
{
    static const std::string kScheme = "http://";
    if (url.size() <= kScheme.size() || Lower(url.substr(0, kScheme.size())) != kScheme)
        return std::nullopt;
    // Control characters and spaces would let the URL write its own request lines.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return std::nullopt;
    std::string rest = url.substr(kScheme.size());
    rest = rest.substr(0, rest.find('#'));
    const std::size_t slash = rest.find_first_of("/?");
    TUrlParts parts;
    parts.hostHeader = rest.substr(0, slash);
    parts.path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (parts.path.front() == '?')
        parts.path = "/" + parts.path;
    // An empty host, or one with user information before '@', is refused rather than handed to the
    // socket layer.
    if (parts.hostHeader.empty() || parts.hostHeader.find('@') != std::string::npos)
        return std::nullopt;
    // A host without ':' gets port 80; one with a ':' is passed on as it stands, port included.
    parts.hostAndPort = parts.hostHeader.find(':') == std::string::npos ? parts.hostHeader + ":80" : parts.hostHeader;
    return parts;
}

bool WriteAll(TSocket socket, const std::string& data, int timeoutMs)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const int written = SocketWrite(socket, data.data() + sent, static_cast<int>(data.size() - sent));
        if (written < 0)
            return false;
        // A write of zero bytes means the socket cannot take more yet; it waits up to timeoutMs
        // for room and gives up when none comes.
        if (written == 0 && !SocketWaitWritable(socket, timeoutMs))
            return false;
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

// The whole answer, read until the server closes the connection.
std::optional<std::string> Exchange(const TUrlParts& parts, int timeoutMs)
{
    TSocketAddress address;
    if (!SocketResolve(parts.hostAndPort, address))
        return std::nullopt;
    const TSocket socket = SocketOpen(0);
    if (socket == kInvalidSocket)
        return std::nullopt;
    std::optional<std::string> answer;
    const std::string request = "GET " + parts.path + " HTTP/1.0\r\nHost: " + parts.hostHeader +
                                "\r\nConnection: close\r\nUser-Agent: URLDownload\r\n\r\n";
    if (SocketConnect(socket, address, timeoutMs) && WriteAll(socket, request, timeoutMs)) {
        std::string received;
        char buffer[16384];
        // Only an answer that ends with the server closing is returned. A read timeout, an answer
        // larger than kMaxAnswerBytes or any other read error leaves answer empty, so a partial
        // body never reaches the parser.
        for (;;) {
            const int count = SocketRead(socket, buffer, sizeof buffer);
            if (count > 0) {
                received.append(buffer, static_cast<std::size_t>(count));
                if (received.size() > kMaxAnswerBytes)
                    break;
            } else if (count == 0) {
                if (!SocketWaitReadable(socket, timeoutMs))
                    break;
            } else {
                if (SocketLastError() == TSocketError::ConnectionClosed)
                    answer = std::move(received);
                break;
            }
        }
    }
    SocketClose(socket);
    return answer;
}

struct TAnswer {
    int status = 0;
    std::string location;
    std::optional<std::size_t> contentLength;
    std::string body;
};

std::optional<TAnswer> ParseAnswer(const std::string& raw)
{
    const std::size_t headerEnd = raw.find("\r\n\r\n");
    if (headerEnd == std::string::npos || raw.compare(0, 5, "HTTP/") != 0)
        return std::nullopt;
    TAnswer answer;
    const std::size_t space = raw.find(' ');
    // The status is the number after the first space, read as at most three digits; the answer is
    // refused when that space lies past the header block or no number follows it.
    if (space == std::string::npos || space > headerEnd || std::sscanf(raw.c_str() + space, " %3d", &answer.status) != 1)
        return std::nullopt;
    std::size_t lineStart = raw.find("\r\n") + 2;
    while (lineStart < headerEnd) {
        const std::size_t lineEnd = raw.find("\r\n", lineStart);
        const std::string line = raw.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = Lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        if (name == "location")
            answer.location = value;
        else if (name == "transfer-encoding" && Lower(value) != "identity")
            return std::nullopt; // an HTTP/1.0 request gets no chunked answer from a sound server
        else if (name == "content-length") {
            // Only digits, and at most twelve of them, so the stoull below can neither throw nor
            // overflow.
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 12)
                return std::nullopt;
            answer.contentLength = std::stoull(value);
        }
    }
    answer.body = raw.substr(headerEnd + 4);
    // A declared length trims any bytes after the body, and a body shorter than that length counts
    // as cut off; without the header, the body runs to the close.
    if (answer.contentLength) {
        if (answer.body.size() < *answer.contentLength)
            return std::nullopt;
        answer.body.resize(*answer.contentLength);
    }
    return answer;
}

} // namespace

bool DownloadUrlToFile(const std::string& url, const std::string& targetPath, int timeoutMs)
{
    std::string current = url;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const auto parts = SplitUrl(current);
        if (!parts)
            return false;
        const auto raw = Exchange(*parts, timeoutMs);
        const auto answer = raw ? ParseAnswer(*raw) : std::nullopt;
        if (!answer)
            return false;
        if (answer->status >= 300 && answer->status < 400 && !answer->location.empty()) {
            current = answer->location.front() == '/' ? "http://" + parts->hostHeader + answer->location
                                                      : answer->location;
            continue;
        }
        if (answer->status != 200)
            return false;
        std::ofstream file(targetPath, std::ios::binary | std::ios::trunc);
        file.write(answer->body.data(), static_cast<std::streamsize>(answer->body.size()));
        file.close();
        // A failed write or close removes the partial file, so a half-written file is never left
        // behind.
        if (!file) {
            std::remove(targetPath.c_str());
            return false;
        }
        return true;
    }
    return false;
}

} // namespace zentova
