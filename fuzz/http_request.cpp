// Feeds arbitrary bytes, cut into arbitrary pieces at arbitrary times, to the web server's
// request reader, and checks what it hands on: bounded lines, a target taken from the request
// line, a head that always ends, and a 404 text without markup of the client's.
#include "fuzz_check.h"
#include "common/text_utils.h"
#include "net/http_request_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using zentova::THTTPRequestReader;
using zentova::HTMLEscape;

namespace {

using zentova::fuzzing::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte chooses the piece sizes and the pauses between them, the rest is the input.
    if (size == 0)
        return 0;
    const unsigned pattern = data[0];
    const char* input = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;

    auto now = THTTPRequestReader::TClock::time_point{};
    THTTPRequestReader reader(now);
    for (unsigned round = 0; left > 0; ++round) {
        std::size_t piece = std::min<std::size_t>(left, 1 + ((pattern >> (round % 4)) & 0x3F) * (round % 3 + 1));
        std::size_t used = reader.Feed(input, piece, now);
        Check(used <= piece);
        if (reader.Finished())
            break;
        Check(used == piece);
        input += piece;
        left -= piece;
        // Every so often the client pauses long enough for the line's time to run out.
        now += std::chrono::milliseconds((pattern & 0x80) && round % 5 == 4 ? 5000 : 1);
        reader.CheckTime(now);
    }
    if (!reader.Finished())
        reader.EndOfInput();
    Check(reader.Finished());
    Check(reader.Feed("GET / HTTP/1.1\r\n\r\n", 18, now) == 0);
    if (reader.Broken())
        return 0;

    const std::string& line = reader.RequestLine();
    Check(line.size() <= THTTPRequestReader::kMaxLineLength);
    const std::string target = reader.Target();
    Check(line.size() <= 4 ? target.empty() : line.compare(4, target.size(), target) == 0);
    Check(target.find(' ') == std::string::npos);
    Check(reader.IsGet() == (line.find("GET ") != std::string::npos));

    const std::string escaped = HTMLEscape(target);
    Check(escaped.find_first_of("<>\"'") == std::string::npos);
    return 0;
}
