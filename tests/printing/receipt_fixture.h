// A small menu, a transaction on it and a renderer in a fixed locale, shared by the receipt tests.
#pragma once

#include "common/date_time.h"
#include "common/number_locale.h"
#include "common/number_text.h"
#include "printing/receipt_renderer.h"
#include "sales/table_order.h"

#include <QLocale>

#include <ostream>
#include <string>

namespace zentova::testing {

// Category 0 "Food": Burger 50.00 (opens the sauces), Chips 15.00, Steak 100.00.
// Category 1 "Sauces", an extras category: Cheese 5.00.
inline constexpr std::uint8_t kFood = 0;
inline constexpr std::uint8_t kBurger = 0;
inline constexpr std::uint8_t kChips = 1;
inline constexpr std::uint8_t kSteak = 2;
inline constexpr std::uint8_t kSauces = 1;
inline constexpr std::uint8_t kCheese = 0;

inline TCategoryList TestMenu()
{
    tmenu food;
    food.name = "Food";
    food.items = {{50.0, "Burger", {}, "Sauces (Extras Category)"}, {15.0, "Chips", {}, "None"}, {100.0, "Steak", {}, "None"}};
    tmenu sauces;
    sauces.name = "Sauces";
    sauces.isExtrasList = true;
    sauces.items = {{5.0, "Cheese", {}, "None"}};
    return {food, sauces};
}

inline tordlistitem Line(std::uint8_t category, std::uint8_t item, double value = 0)
{
    return {category, item, value, {}};
}

inline tordlistitem Marker()
{
    return Line(kNewLinesMarker, 0);
}

// A paid-for-nothing bill on table 3 at 7 March 2024 14:05:33 with 15 % VAT included.
inline transrec TestTransaction(TOrderLines lines)
{
    transrec transaction;
    transaction.dateTime = EncodeDateTime({2024, 3, 7, 14, 5, 33, 0});
    transaction.receiptHeader = "Harbour Grill\r\nCash Receipt\r\n";
    transaction.table = 2;
    transaction.user = "Anna";
    transaction.order.lines = std::move(lines);
    transaction.SetVatRules(CurrentVATRules({15, true, true}));
    return transaction;
}

// The renderer and context every test uses: the default receipt font, British formats, "."
// as the decimal separator.
class TReceiptFixture {
public:
    TReceiptFixture() : m_separator('.'), renderer(TReceiptFont().Description(), QLocale(QLocale::English, QLocale::UnitedKingdom))
    {
        context.categories = &menu;
        context.currentVat = {15, true, true};
    }

    // Renders and returns the layout; the totals and cells when asked for.
    TReceiptLayout Render(const transrec& transaction, TReceiptOptions options = {}, TReceiptTotals* totals = nullptr,
                          TGetReceiptHandler* cells = nullptr)
    {
        TReceiptLayout layout;
        options.layout = &layout;
        options.cells = cells;
        picture = renderer.GetReceipt(transaction, context, options, totals);
        return layout;
    }

private:
    TNumberLocaleGuard m_separator;

public:
    TCategoryList menu = TestMenu();
    TReceiptRenderer renderer;
    TReceiptContext context;
    QImage picture;
};

// The amount printed at the right edge on the row of a footer label ("Exc", "Tot" ...); "" when
// the label is missing.
inline std::string AmountOf(const TReceiptLayout& layout, const std::string& label)
{
    const int row = layout.RowOf(label);
    if (row < 0)
        return {};
    for (const auto& text : layout.Row(row))
        if (text.right == kReceiptWidth && text.text != label)
            return text.text;
    return {};
}

} // namespace zentova::testing

namespace zentova {

// Found by argument lookup, so failing checks print the whole layout.
inline std::ostream& operator<<(std::ostream& out, const TReceiptLayout& layout)
{
    for (const auto& text : layout.texts)
        out << "\n  row " << text.row << " [" << text.left << ", " << text.right << ") '" << text.text << "' #"
            << std::hex << text.colour << std::dec;
    return out;
}

} // namespace zentova
