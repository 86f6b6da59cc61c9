// Kitchen tickets: one per added unit counted in the order number's low byte, one cancellation
// for removed units, discounts never, each category on its own printer.
#include "printing/kitchen_tickets.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// Kitchen A, Kitchen B, Bar A, Bar B, then "No Printing" (index 4).
TCategoryPrinters TerminalPrinters()
{
    TCategoryPrinters printers;
    printers.Rebuild({{"Kitchen A", "Cooker"},
                      {"Kitchen B", "Grill"},
                      {"Bar A", "Counter"},
                      {"Bar B", "Terrace"},
                      {"Order", "No Printing"},
                      {"Receipt", "Till"}});
    return printers;
}

// 0 Mains (Kitchen A), 1 Drinks (Bar A), 2 Toppings (extras, Kitchen B), 3 Cutlery (no printing).
TCategoryList TicketMenu()
{
    TCategoryList categories(4);
    categories[0] = {"Mains", kNoIndex, {{9.5, "Burger", {}, "Toppings (Extras Category)"}}, false, 0};
    categories[1] = {"Drinks", kNoIndex, {{2.0, "Cola", {}, kNoExtras}}, false, 2};
    categories[2] = {"Toppings", kNoIndex, {{0.5, "Cheese", {}, kNoExtras}}, true, 1};
    categories[3] = {"Cutlery", kNoIndex, {{0, "Fork", {}, kNoExtras}}, false, 4};
    return categories;
}

TOrderLines TicketLines(std::initializer_list<std::pair<int, int>> pairs)
{
    TOrderLines lines;
    for (auto [category, item] : pairs)
        lines.push_back({static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(item), 0, {}});
    return lines;
}

std::vector<std::string> Titles(const std::vector<TKitchenTicket>& tickets)
{
    std::vector<std::string> titles;
    for (const auto& ticket : tickets)
        titles.push_back(ticket.DocumentTitle());
    return titles;
}

TEST(KitchenTicketsTest, EachAddedUnitIsATicketCountedInTheOrderNumber)
{
    const TCategoryPrinters printers = TerminalPrinters();
    const TCategoryList menu = TicketMenu();
    // The order count starts at 0, so the three added colas take counts 1 to 3, and number is left
    // holding 7/3.
    std::uint32_t number = PackOrderNumber(7, 0);
    // The before-list is empty, so every line of the after-list counts as added.
    const auto first = KitchenTickets({}, TicketLines({{1, 0}, {1, 0}, {1, 0}}), menu, printers, number);
    EXPECT_EQ(Titles(first), (std::vector<std::string>{"Order 7/1", "Order 7/2", "Order 7/3"}));
    EXPECT_EQ(number, PackOrderNumber(7, 3));
    for (const auto& ticket : first) {
        // Three units of the same item give three tickets of one line each, not one ticket of
        // three lines.
        EXPECT_EQ(ticket.lines, TicketLines({{1, 0}}));
        EXPECT_EQ(ticket.title, "Bar A Order");
        EXPECT_EQ(ticket.printerName, "Counter");
        EXPECT_EQ(ticket.optionIndex, 2u);
    }
    // The table opened again, one more added.
    const auto second = KitchenTickets(TicketLines({{1, 0}, {1, 0}, {1, 0}}), TicketLines({{1, 0}, {1, 0}, {1, 0}, {1, 0}}), menu,
                                       printers, number);
    // Only the fourth unit is new. Its count continues from the 7/3 that the first call left in
    // number.
    EXPECT_EQ(Titles(second), (std::vector<std::string>{"Order 7/4"}));

    // The count wraps within its byte.
    number = PackOrderNumber(7, 255);
    // A count of 255 plus one wraps to 0 without carrying into the order part, which stays 7.
    const auto wrapped = KitchenTickets({}, TicketLines({{0, 0}}), menu, printers, number);
    EXPECT_EQ(Titles(wrapped), (std::vector<std::string>{"Order 7/0"}));
    EXPECT_EQ(number, PackOrderNumber(7, 0));
}

TEST(KitchenTicketsTest, ChangesGiveTheirTicketsAndNothingElseDoes)
{
    // A discount line: the discount category, the amount-discount item and a value of -2. Cases
    // below check that it never gives a ticket, whether added or taken away.
    const TOrderLines discount{{kDiscountCategory, kAmountDiscount, -2.0, {}}};
    TOrderLines withDiscount = TicketLines({{0, 0}});
    withDiscount.push_back(discount[0]);
    struct TCase {
        const char* name;
        TOrderLines before;
        TOrderLines after;
        std::vector<std::string> titles;
        std::vector<std::size_t> lineCounts;
    } cases[] = {
        {"unchanged", TicketLines({{0, 0}, {1, 0}}), TicketLines({{1, 0}, {0, 0}}), {}, {}},
        {"two of five removed", TicketLines({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}), TicketLines({{0, 0}, {0, 0}, {0, 0}}),
         {"Order CANCELLATION"}, {2}},
        {"an item gone altogether", TicketLines({{1, 0}, {0, 0}}), TicketLines({{1, 0}}), {"Order CANCELLATION"}, {1}},
        {"a discount alone", TicketLines({{0, 0}}), withDiscount, {}, {}},
        {"a discount taken away", withDiscount, TicketLines({{0, 0}}), {}, {}},
    };
    const TCategoryPrinters printers = TerminalPrinters();
    for (const auto& test : cases) {
        // The number is reset for each case. The check after the call shows that cancellations and
        // discounts take no count.
        std::uint32_t number = PackOrderNumber(3, 1);
        const auto tickets = KitchenTickets(test.before, test.after, TicketMenu(), printers, number);
        EXPECT_EQ(Titles(tickets), test.titles) << test.name;
        std::vector<std::size_t> counts;
        for (const auto& ticket : tickets)
            counts.push_back(ticket.lines.size());
        EXPECT_EQ(counts, test.lineCounts) << test.name;
        EXPECT_EQ(number, PackOrderNumber(3, 1)) << test.name;
    }
}

// Each field is filled from one PrintDocument call. pictureTitle and merge come back through text
// keys that the render hook writes into the image, so the test sees what render was given without
// painting anything.
struct TRecordedPrint {
    std::string title;
    std::string printerName;
    std::string pictureTitle;
    TMergeLines merge;
    std::size_t optionIndex;
    double width, left, top;
};

// GetReceiptPrinter always answers "Till". PrintDocument only records its arguments, so a test can
// check every job in the order it was sent.
class TRecordingPrinter : public TDocumentPrinter {
public:
    void GetReceiptPrinter(TPrinterOptionData&, std::string& printerName) const override { printerName = "Till"; }
    void PrintDocument(const QImage& picture, const std::string& title, const std::string& printerName,
                       const TPrinterOptionData& options, double width, double left, double top) override
    {
        // optionIndex is read from the option byte, where the options hook below stores the list
        // entry's index.
        prints.push_back({title, printerName, picture.text("title").toStdString(),
                          picture.text("merge") == "1" ? TMergeLines::Merge : TMergeLines::Separate,
                          options.paperSizeControl, width, left, top});
    }
    std::vector<TRecordedPrint> prints;
};

TEST(KitchenTicketsTest, PrintKitchenPutsEachCategoryOnItsPrinterWithItsOptions)
{
    transrec before;
    // Lines of the before-order: two burgers (Mains) and a fork (Cutlery, index 4, printed
    // nowhere).
    before.order.lines = TicketLines({{0, 0}, {0, 0}, {3, 0}});
    transrec after = before;
    // A burger with cheese and a cola added, one of the two burgers and the fork taken away.
    after.order.lines = TicketLines({{0, 0}, {0, 0}, {2, 0}, {1, 0}});
    // Erasing the first burger leaves one burger, the cheese and the cola. Against the
    // before-order, this is one burger removed, the fork removed, and one cheese and one cola
    // added.
    after.order.lines.erase(after.order.lines.begin());
    TRecordingPrinter printer;
    std::vector<std::uint32_t> renderedNumbers;
    TKitchenPrinting printing;
    // Each ticket's order number is recorded in render order. The title and merge mode are written
    // into the image text for TRecordingPrinter to read back.
    printing.render = [&](const transrec& ticket, const std::string& title, TMergeLines merge) {
        renderedNumbers.push_back(ticket.order.orderNumber);
        QImage image(10, 10, QImage::Format_RGB32);
        image.setText("title", QString::fromStdString(title));
        image.setText("merge", merge == TMergeLines::Merge ? "1" : "0");
        return image;
    };
    // The option list entry's index, kept in the option byte to see which one was taken.
    printing.options = [](std::size_t index) {
        TPrinterOptionData options;
        options.paperSizeControl = static_cast<std::uint8_t>(index);
        return options;
    };
    printing.printer = &printer;
    // The count starts at 2, so the cheese and the cola take counts 3 and 4.
    std::uint32_t number = PackOrderNumber(12, 2);
    PrintKitchen(before, after, number, TicketMenu(), TerminalPrinters(), printing);

    ASSERT_EQ(printer.prints.size(), 3u);
    EXPECT_EQ(printer.prints[0].title, "Order CANCELLATION");
    EXPECT_EQ(printer.prints[0].printerName, "Cooker");
    EXPECT_EQ(printer.prints[0].pictureTitle, "Kitchen A Order");
    // The cancellation is rendered with Merge; the added ticket below uses Separate.
    EXPECT_EQ(printer.prints[0].merge, TMergeLines::Merge);
    EXPECT_EQ(printer.prints[1].title, "Order 12/3");
    EXPECT_EQ(printer.prints[1].printerName, "Grill");
    EXPECT_EQ(printer.prints[1].pictureTitle, "Kitchen B Order");
    EXPECT_EQ(printer.prints[1].optionIndex, 1u);
    EXPECT_EQ(printer.prints[1].merge, TMergeLines::Separate);
    EXPECT_EQ(printer.prints[2].title, "Order 12/4");
    EXPECT_EQ(printer.prints[2].printerName, "Counter");
    EXPECT_EQ(printer.prints[2].optionIndex, 2u);
    for (const auto& print : printer.prints) {
        // Every job uses the default width from the top left corner, whatever its category.
        EXPECT_EQ(print.width, kDefaultPrintMeasure);
        EXPECT_EQ(print.left, 0);
        EXPECT_EQ(print.top, 0);
    }
    // The cancellation is rendered with order number 0xFFFFFFFF, and the added tickets with their
    // packed numbers.
    EXPECT_EQ(renderedNumbers, (std::vector<std::uint32_t>{0xFFFFFFFFu, PackOrderNumber(12, 3), PackOrderNumber(12, 4)}));
    // The fork's cancellation goes nowhere: its category prints nowhere.
    EXPECT_EQ(number, PackOrderNumber(12, 4));
}

} // namespace
} // namespace zentova
