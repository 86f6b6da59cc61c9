// Fuzzes the LZHUF decoder with damaged and truncated input; what decodes is compressed again
// and must come back unchanged.
#include "common/lzhuf.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zentova;
    TCustom_lzh codec;
    codec.SetInput(data, size);
    // A failed decode must leave an error text behind and produce no output at all.
    if (!codec.Decompress()) {
        if (codec.LastError().empty() || codec.Output().GetSize() != 0)
            std::abort();
        return 0;
    }
    // The last four bytes, read little-endian, are the claimed plain length: bytes 10 00 00 00
    // claim 16, and inputs shorter than four bytes claim 0.
    const uint32_t claimed = size < 4 ? 0
                                      : static_cast<uint32_t>(data[size - 4]) | static_cast<uint32_t>(data[size - 3]) << 8 |
                                            static_cast<uint32_t>(data[size - 2]) << 16 |
                                            static_cast<uint32_t>(data[size - 1]) << 24;
    const std::string plain = codec.Output().TakeBytes();
    if (plain.size() != claimed)
        std::abort();
    // Only non-empty outputs of at most 64 KiB are compressed again and must decode back to
    // themselves.
    if (!plain.empty() && plain.size() <= 64 * 1024 && LZHDecompress(LZHCompress(plain)) != plain)
        std::abort();
    return 0;
}
