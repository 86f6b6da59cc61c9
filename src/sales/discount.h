// The order's discount line: adding it on the "Discount" button (one per order, a manager's
// consent, amount or percentage) and what it adds to the receipt total. No widgets here: the
// prompts and the alert are the caller's.
#pragma once

#include "sales/table_order.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zentova {

inline constexpr const char* kOneDiscountPerBill = "Only one discount per bill is allowed.";

enum class TDiscountKind { Amount, Percent };

struct TDiscountEntry {
    double number = 0;
    // The mode whose symbol led the entry when OK was pressed.
    TDiscountKind kind = TDiscountKind::Amount;
};

struct TDiscountHooks {
    // The manager's consent (the password prompt and its message are the callee's: GetManPass).
    std::function<bool()> managerCheck;
    // The "Discount Amount" prompt; none when cancelled.
    std::function<std::optional<TDiscountEntry>()> askAmount;
    // A sales alert in the sale screen's message area.
    std::function<void(const std::string& text)> salesAlert;
    // Makes line `lineIndex` of the order the selected one of the order list.
    std::function<void(std::size_t lineIndex)> selectLine;
    std::function<void()> redrawOrderList;
};

enum class TDiscountOutcome { Added, AlreadyDiscounted, Refused, Cancelled };

// The index of the order's discount line, if it has one.
std::optional<std::size_t> DiscountLineIndex(const TOrderLines& lines);

// The "Discount" button on `order`. The line is appended before the amount is asked, so the order
// list shows it while the prompt is up; Cancel takes it away again.
TDiscountOutcome AddDiscount(ordlisttype& order, const TDiscountHooks& hooks);

// What a discount line of `quantity` adds to the receipt total: its amount, or its percentage of
// `itemSum` (the item lines' total). Both are negative for a discount.
double DiscountContribution(const tordlistitem& line, double itemSum, std::uint32_t quantity);

// The receipt's caption of a percentage discount: "Discount at 10%".
std::string PercentDiscountCaption(const tordlistitem& line);

} // namespace zentova
