// The byte layout of the two stock messages of the terminal network: the stock update (kind 4,
// each batch's change of quantity) and the stock line (kind 15, the quantities themselves). The
// network frames and sends them; applying one is the stock table's job.
#pragma once

#include "stock/stock_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentova {

inline constexpr std::uint8_t kStockUpdateMessage = 4;
inline constexpr std::uint8_t kStockLineMessage = 15;

// Kind, item index and batch count in front of the batches.
inline constexpr std::size_t kStockMessageHeaderSize = 5;
// Quantity (or change), unit price, received: three little-endian doubles.
inline constexpr std::size_t kStockMessageBatchSize = 24;

struct TStockMessage {
    std::uint8_t kind = kStockLineMessage;
    std::uint16_t index = 0;
    // In a stock update each Quantity holds the change of quantity.
    stockprrecarray batches;

    bool operator==(const TStockMessage&) const = default;
};

// More than 65535 batches cannot be counted in the message and raise ERangeError.
std::string EncodeStockMessage(const TStockMessage& message);
// Nothing when the bytes are not a whole stock message: too short, another kind, or a length
// that does not match the batch count.
std::optional<TStockMessage> DecodeStockMessage(std::string_view bytes);

// A stock update for the item at `index`: one entry per current batch, its change being the
// current quantity minus the previous one (a batch that is new counts from zero).
std::string StockUpdateMessage(std::uint16_t index, const stockprrecarray& current, const stockprrecarray& previous);
std::string StockLineMessage(std::uint16_t index, const stockprrecarray& batches);

} // namespace zentova
