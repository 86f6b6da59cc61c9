// Encoding and decoding the stock messages.
#include "stock/stock_messages.h"

#include "common/exception.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zentova {

namespace {

// Copies the value's bytes and reverses them on a big-endian host, so a message always carries
// little-endian bytes whatever machine encodes it.
template <typename T>
void Append(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(raw, raw + sizeof(T));
    bytes.append(raw, sizeof(T));
}

// Reads sizeof(T) bytes at `offset`, reversing them on a big-endian host; it does no bounds check,
// so the caller must know that `bytes` holds offset + sizeof(T) bytes.
template <typename T>
T Take(std::string_view bytes, std::size_t offset)
{
    char raw[sizeof(T)];
    std::memcpy(raw, bytes.data() + offset, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(raw, raw + sizeof(T));
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
}

} // namespace

std::string EncodeStockMessage(const TStockMessage& message)
{
    // The batch count goes into a 16-bit field, so a larger count would wrap and no longer match
    // the batches that follow.
    if (message.batches.size() > 0xFFFF)
        throw ERangeError("Too many batches for a stock message.");
    std::string bytes;
    // Header of 5 bytes plus 24 per batch: two batches make 53 bytes.
    bytes.reserve(kStockMessageHeaderSize + message.batches.size() * kStockMessageBatchSize);
    Append<std::uint8_t>(bytes, message.kind);
    Append<std::uint16_t>(bytes, message.index);
    Append<std::uint16_t>(bytes, static_cast<std::uint16_t>(message.batches.size()));
    for (const auto& batch : message.batches) {
        Append<double>(bytes, batch.Quantity);
        Append<double>(bytes, batch.UnitPrice);
        Append<double>(bytes, batch.Received);
    }
    return bytes;
}

std::optional<TStockMessage> DecodeStockMessage(std::string_view bytes)
{
    if (bytes.size() < kStockMessageHeaderSize)
        return std::nullopt;
    TStockMessage message;
    message.kind = Take<std::uint8_t>(bytes, 0);
    // Any kind other than 4 or 15 is refused before the rest of the header is read.
    if (message.kind != kStockUpdateMessage && message.kind != kStockLineMessage)
        return std::nullopt;
    message.index = Take<std::uint16_t>(bytes, 1);
    const std::size_t count = Take<std::uint16_t>(bytes, 3);
    // The length must match the count exactly (count 2 needs 53 bytes), which also keeps every
    // Take below inside `bytes`.
    if (bytes.size() != kStockMessageHeaderSize + count * kStockMessageBatchSize)
        return std::nullopt;
    message.batches.resize(count);
    std::size_t offset = kStockMessageHeaderSize;
    for (auto& batch : message.batches) {
        batch.Quantity = Take<double>(bytes, offset);
        batch.UnitPrice = Take<double>(bytes, offset + 8);
        batch.Received = Take<double>(bytes, offset + 16);
        offset += kStockMessageBatchSize;
    }
    return message;
}

std::string StockUpdateMessage(std::uint16_t index, const stockprrecarray& current, const stockprrecarray& previous)
{
    TStockMessage message{kStockUpdateMessage, index, current};
    // A batch missing from `previous` counts from zero: current 5 and 3 against previous 4 send
    // changes 1 and 3; previous batches past the current count are not sent.
    for (std::size_t j = 0; j < message.batches.size(); ++j)
        message.batches[j].Quantity -= j < previous.size() ? previous[j].Quantity : 0.0;
    return EncodeStockMessage(message);
}

std::string StockLineMessage(std::uint16_t index, const stockprrecarray& batches)
{
    return EncodeStockMessage({kStockLineMessage, index, batches});
}

} // namespace zentova
