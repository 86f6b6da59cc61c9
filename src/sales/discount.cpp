// The discount line of an order and its share of the receipt total.
#include "sales/discount.h"

#include "common/number_text.h"

#include <algorithm>

namespace zentova {

std::optional<std::size_t> DiscountLineIndex(const TOrderLines& lines)
{
    // Only the first discount line is found; any later one is ignored.
    const auto found = std::find_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsDiscount(); });
    if (found == lines.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - lines.begin());
}

TDiscountOutcome AddDiscount(ordlisttype& order, const TDiscountHooks& hooks)
{
    // An existing discount is selected and reported before any manager check, so no password is
    // asked for a bill that cannot take another discount.
    if (const auto existing = DiscountLineIndex(order.lines)) {
        if (hooks.selectLine)
            hooks.selectLine(*existing);
        if (hooks.salesAlert)
            hooks.salesAlert(kOneDiscountPerBill);
        return TDiscountOutcome::AlreadyDiscounted;
    }
    // Without a managerCheck hook the discount is allowed.
    if (hooks.managerCheck && !hooks.managerCheck())
        return TDiscountOutcome::Refused;

    order.lines.push_back({kDiscountCategory, kAmountDiscount, 0, {}});
    const std::size_t index = order.lines.size() - 1;
    if (hooks.redrawOrderList)
        hooks.redrawOrderList();
    const std::optional<TDiscountEntry> entry = hooks.askAmount ? hooks.askAmount() : std::nullopt;
    TDiscountOutcome outcome = TDiscountOutcome::Cancelled;
    if (entry) {
        tordlistitem& line = order.lines.at(index);
        // The entered number is stored negated, so a positive entry reduces the total. Item
        // kAmountDiscount marks an amount and 0 marks a percentage.
        line.value = -entry->number;
        line.item = entry->kind == TDiscountKind::Amount ? kAmountDiscount : 0;
        outcome = TDiscountOutcome::Added;
    } else {
        // A cancelled prompt, or no prompt hook at all, removes the placeholder line again.
        order.lines.erase(order.lines.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (hooks.redrawOrderList)
        hooks.redrawOrderList();
    return outcome;
}

double DiscountContribution(const tordlistitem& line, double itemSum, std::uint32_t quantity)
{
    if (line.item == kAmountDiscount)
        return line.value * quantity;
    // Example: a 10% line (value −10) on items worth 40 with quantity 1 gives 40 × −10 / 100 = −4.
    // An amount line of −5 with quantity 2 gives −10.
    return itemSum * line.value / 100 * quantity;
}

std::string PercentDiscountCaption(const tordlistitem& line)
{
    return "Discount at " + FDToStr(-line.value) + "%";
}

} // namespace zentova
