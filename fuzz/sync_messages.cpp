// Feeds arbitrary bytes to the readers of the terminal messages: a message that reads is written
// back to the same bytes (an order's pay-pending flag as 0 or 1), and nothing read sizes a list
// beyond what the bytes could carry.
#include "fuzz_check.h"
#include "net/sync_messages.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zentova;

namespace {

using zentova::fuzzing::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto order = ReadOrder(bytes)) {
        Check(order->order.lines.size() <= size / 12);
        // Written again, the same bytes, except that any pay-pending byte but 0 reads as 1.
        std::string expected = bytes;
        expected[7] = expected[7] != 0 ? 1 : 0;
        Check(WriteOrder(order->table, order->order) == expected);
    }
    if (const auto active = ReadLanActive(bytes))
        Check(bytes.size() == 3 && WriteLanActive(active->user, active->signedIn)[1] == bytes[1]);
    for (TNetCode code : {TNetCode::TransactionCounter, TNetCode::OrderCounter})
        if (const auto difference = ReadCounterChange(bytes, code))
            Check(WriteCounterChange(code, *difference) == bytes);
    if (const auto job = ReadPrintJob(bytes))
        Check(WritePrintJob(*job) == bytes);
    try {
        const auto elements = BreakByte(bytes);
        Check(MakeByte(elements) == bytes);
    } catch (const EBFormatError&) {
    }
    return 0;
}
