// The LZHUF codec: LZSS over a 4,096-byte window with adaptive Huffman coding of literals and
// match lengths. The coded bits carry no header; the plain length follows them as 4 bytes,
// little-endian.
#pragma once

#include "common/exception.h"
#include "common/stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zentova {

// Raised by the whole-buffer helpers when the codec fails; carries the codec's error text.
ZENTOVA_EXCEPTION(ELZHError, Exception);

class TCustom_lzh {
public:
    // Called with the number of input bytes left after each read.
    using TProgressMethod = std::function<void(int64_t remaining)>;

    // The input is not copied and must stay valid while compressing or decompressing.
    void SetInput(const void* data, size_t length);
    void SetInput(std::string_view data) { SetInput(data.data(), data.size()); }
    void SetOnProgress(TProgressMethod method) { m_onProgress = std::move(method); }

    // Compresses the whole input into the output and appends the input's length.
    bool Compress();
    // The input must be longer than 4 bytes; its last 4 give the output length, and exactly
    // that many bytes are decoded. A length that the coded bits could not possibly produce is
    // refused. False, with LastError() saying why, on failure.
    bool Decompress();

    TMemoryStream& Output() { return m_output; }
    int64_t Consumed() const { return m_consumed; }
    int64_t Remaining() const { return static_cast<int64_t>(m_length) - m_consumed; }
    const std::string& LastError() const { return m_lastError; }

private:
    bool Fail(const std::string& message);

    const uint8_t* m_input = nullptr;
    size_t m_length = 0;
    TMemoryStream m_output;
    int64_t m_consumed = 0;
    TProgressMethod m_onProgress;
    std::string m_lastError;
};

inline constexpr const char* kLZHMemoryError = "LZH : Cannot get memory for dictionary tables";

// Whole-buffer forms; ELZHError on failure.
std::string LZHCompress(std::string_view plain);
std::string LZHDecompress(std::string_view packed);

} // namespace zentova
