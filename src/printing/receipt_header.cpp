// Splitting and joining the receipt header.
#include "printing/receipt_header.h"

namespace zentova {

THeaderLines BreakReceiptHeader(const std::string& header)
{
    THeaderLines lines = SplitHeader(header);
    // A line is missing when no text, not even an empty line, is left for it.
    const std::size_t end = header.find_first_of("\r\n");
    const std::size_t next = end == std::string::npos ? header.size()
                                                      : end + (header.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (header.empty())
        lines.line1 = kDefaultHeaderLine1;
    if (next >= header.size())
        lines.line2 = kDefaultHeaderLine2;
    return lines;
}

std::string MakeReceiptHeader(const std::string& line1, const std::string& line2)
{
    return JoinHeader({line1, line2});
}

} // namespace zentova
