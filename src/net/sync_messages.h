// The messages terminals exchange to share orders, user presence, stock and counters: their codes,
// byte layouts, builders and checked readers. What a terminal does with a message is
// terminal_sync.h; the stock messages' own layout is stock/stock_messages.h.
#pragma once

#include "common/date_time.h"
#include "common/exception.h"
#include "sales/table_order.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentova {

// Raised by BreakByte for an element over the size limit or a length that runs past the end.
ZENTOVA_EXCEPTION(EBFormatError, Exception);

// Byte 0 of every message.
enum class TNetCode : std::uint8_t {
    Order = 0,
    UserActive = 1,
    RequestWrite = 2, // client -> server: request; server -> client: grant
    ConfirmWrite = 3,
    StockUpdate = 4,
    RequestAll = 5,
    Unused = 6,
    TransactionCounter = 7,
    OrderCounter = 8,
    HtmlReady = 9,
    HtmlActivate = 10,
    PageRequest = 11,
    PageResponse = 12,
    LogicalTermination = 13,
    NetworkPrint = 14,
    StockLine = 15,
    RequestTime = 16,
    NetworkTime = 17,
    // client -> server: the kitchen display cards of a client's tickets (a text message holding
    // the display file's card lines), kept by the server.
    KitchenCards = 18,
    // client -> server: a payment of a type that opens the drawer was confirmed on a client (or a
    // manager opened it there); the server sends the pulse to the printer named (a text message
    // holding the client's receipt printer's name).
    OpenDrawer = 19,
};

inline constexpr int kNetCodeCount = 20;

// The code of a message; none for an empty one or a byte beyond the table.
std::optional<TNetCode> MessageCode(std::string_view message);
// Whether the server passes a message of this code on to its other clients (when it could
// read its body).
bool IsRelayed(TNetCode code);
// Whether only the server sends messages of this code (10, 11, 13, 15, 17); the server takes
// none of them from a client.
bool IsServerOnly(TNetCode code);

// A message that is only its code (2, 3, 5, 9, 10, 13, 16).
std::string CodeMessage(TNetCode code);

// Message 0: a table's order. The table button and the selected line do not travel; the owner
// travels as its low byte, 255 for a free table.
struct TOrderMessage {
    std::uint8_t table = 0;
    ordlisttype order;
};
// Raises ERangeError for more than 65535 lines, stock-detail lists or numbers in a list.
std::string WriteOrder(std::uint8_t table, const ordlisttype& order);
// None unless the bytes are exactly one order message. The owner byte 255 reads as a free
// table, any other as that user index.
std::optional<TOrderMessage> ReadOrder(std::string_view message);

// Message 1: user presence. Only the low byte of the user index travels.
struct TLanActive {
    std::uint8_t user = 0;
    bool signedIn = false;
};
std::string WriteLanActive(int user, bool signedIn);
std::optional<TLanActive> ReadLanActive(std::string_view message);

// Messages 7 and 8: the change of a counter.
std::string WriteCounterChange(TNetCode code, std::int32_t difference);
std::optional<std::int32_t> ReadCounterChange(std::string_view message, TNetCode code);
// The difference that moves a counter from `oldValue` to `newValue`, wrapping as the counters do.
std::int32_t CounterDifference(std::uint32_t oldValue, std::uint32_t newValue);

// Message 17: the server's date-time.
std::string WriteNetworkTime(TDateTime now);
std::optional<TDateTime> ReadNetworkTime(std::string_view message);

// Messages 11 and 12: a code and the rest of the message as text.
std::string WriteTextMessage(TNetCode code, std::string_view text);
std::optional<std::string> ReadTextMessage(std::string_view message, TNetCode code);

// Elements longer than this cannot be packed or unpacked.
inline constexpr std::size_t kMaxByteElement = 33554432;
// Each element as a 32-bit length followed by its bytes.
std::string MakeByte(const std::vector<std::string>& elements);
std::vector<std::string> BreakByte(std::string_view bytes);

// Message 14: a print of a client terminal, printed on the server.
struct TNetworkPrintJob {
    // The page picture as a device-independent bitmap stream.
    std::string picture;
    std::string printerName;
    std::string title;
    // The printer options as TPrinterOptionData saves them.
    std::string options;
    double widthCm = -1;
    double leftCm = -1;
    double topCm = -1;

    bool operator==(const TNetworkPrintJob&) const = default;
};
std::string WritePrintJob(const TNetworkPrintJob& job);
// None unless the message holds exactly the seven fields with 8-byte measures.
std::optional<TNetworkPrintJob> ReadPrintJob(std::string_view message);

} // namespace zentova
