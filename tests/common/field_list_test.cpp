/*
 * Tests how field entries are parsed into a field spec of kind, caption and value. Each entry is a
 * text plus an attached value that may be empty, a number, a function or a choice list. Also tests
 * the whole-list parse that drops the trailing buttons, and the event table that maps registered
 * numbers to functions that change a text in place.
 */
#include "common/field_events.h"
#include "common/field_list.h"

#include <gtest/gtest.h>

#include <cctype>

namespace zentova {
namespace {

// One row of the table: the entry given to ParseFieldEntry and the kind, caption and value it must
// yield.
struct FieldCase {
    TFieldEntry entry;
    TFieldKind kind;
    std::string caption;
    std::string value;
};

TEST(FieldListTest, ReadsEachKindOfEntry)
{
    // Reading of the text rows: a "=" makes a Valued field. A value of "###" makes it Masked with
    // an empty value. A leading "#" together with a "=" makes a Memo that keeps line breaks. A
    // trailing "@" is an Event only when a number is attached. Rows built by PlainField are Valued
    // with the text kept whole as caption, even when no value is given.
    const FieldCase cases[] = {
        {{"Name", {}}, TFieldKind::Plain, "Name", ""},
        {{"Number Of Tables=12", {}}, TFieldKind::Valued, "Number Of Tables", "12"},
        {{"a=b=c", {}}, TFieldKind::Valued, "a=b", "c"},  // the last "=" splits
        {{"Price=", {}}, TFieldKind::Valued, "Price", ""},
        {{"Manager Password=###", {}}, TFieldKind::Masked, "Manager Password", ""},
        {{"#Address=12 Main Rd\r\nTown", {}}, TFieldKind::Memo, "Address", "12 Main Rd\r\nTown"},
        {{"#Notes", {}}, TFieldKind::Plain, "#Notes", ""},  // no "=": not a text area
        {{"Code@", 4}, TFieldKind::Event, "Code", ""},
        {{"Code@", {}}, TFieldKind::Plain, "Code@", ""},  // "@" without an event number
        {PlainField("Total=Sum"), TFieldKind::Valued, "Total=Sum", ""},
        {MaskedField("PIN"), TFieldKind::Masked, "PIN", ""},
        {MemoField("Memo", "x"), TFieldKind::Memo, "Memo", "x"},
        // Values from the data keep every "=" and never turn into a masked field.
        {PlainField("Email Address", "orders=bob@mill.example"), TFieldKind::Valued, "Email Address",
         "orders=bob@mill.example"},
        {PlainField("Total=Sum", "a=b"), TFieldKind::Valued, "Total=Sum", "a=b"},
        {PlainField("Name", "###"), TFieldKind::Valued, "Name", "###"},
        {MemoField("Address", "Flat 2=B\r\nTown"), TFieldKind::Memo, "Address", "Flat 2=B\r\nTown"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.entry.text);
        const TFieldSpec spec = ParseFieldEntry(test.entry);
        EXPECT_EQ(spec.kind, test.kind);
        EXPECT_EQ(spec.caption, test.caption);
        EXPECT_EQ(spec.value, test.value);
    }
    // The number attached to an "@" entry is carried over as eventNumber.
    EXPECT_EQ(ParseFieldEntry({"Code@", 4}).eventNumber, 4);
}

TEST(FieldListTest, ChoiceListHidesItsLeadingEntries)
{
    int calls = 0;
    TChoiceList choices;
    // The two leading entries have empty text and are hidden: the number gives the start choice,
    // and the function becomes the change handler. Only the three named entries become choices,
    // and the start here comes out as index 2.
    choices.entries = {{"", 3}, {"", TFieldFunction([&calls](TFieldList&) { ++calls; })}, {"Cash", {}},
                       {"Card", {}}, {"Voucher", {}}};
    TFieldSpec spec = ParseFieldEntry({"Payment", choices});
    EXPECT_EQ(spec.kind, TFieldKind::Choice);
    EXPECT_EQ(spec.choices, (std::vector<std::string>{"Cash", "Card", "Voucher"}));
    EXPECT_EQ(spec.startChoice, 2);
    ASSERT_TRUE(spec.onChoiceChange);
    TFieldList values;
    // The parsed handler is the stored function itself, so calling it runs the lambda once.
    spec.onChoiceChange(values);
    EXPECT_EQ(calls, 1);

    // Only a start index; a start beyond the choices means none.
    choices.entries = {{"", 9}, {"Cash", {}}};
    // With no function entry among the hidden ones, onChoiceChange stays empty.
    spec = ParseFieldEntry({"Payment", choices});
    EXPECT_EQ(spec.choices, std::vector<std::string>{"Cash"});
    EXPECT_EQ(spec.startChoice, -1);
    EXPECT_FALSE(spec.onChoiceChange);

    // The builder writes the same hidden entries.
    spec = ParseFieldEntry(ChoiceField("Payment", {"Cash", "Card"}, 1, [](TFieldList&) {}));
    EXPECT_EQ(spec.choices, (std::vector<std::string>{"Cash", "Card"}));
    EXPECT_EQ(spec.startChoice, 1);
    EXPECT_TRUE(spec.onChoiceChange);
}

TEST(FieldListTest, TheLastTwoEntriesAreButtons)
{
    // ParseFieldList drops the last two entries as buttons, so four entries give two fields, and a
    // list of only the two buttons gives none.
    const TFieldList list = {{"Name", {}}, {"Price=2", {}}, {"Save", {}}, {"Don't Save", {}}};
    const auto fields = ParseFieldList(list);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].caption, "Price");
    EXPECT_TRUE(ParseFieldList({{"Save", {}}, {"Don't Save", {}}}).empty());
}

TEST(FieldEventTableTest, FindsRegisteredEventsAndRejectsOthers)
{
    TFieldEventTable table;
    // Register returns the number under which Find later gives the function back; here the
    // function upper-cases its argument in place.
    const int upper = table.Register([](std::string& text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    std::string text = "abc";
    table.Find(upper)(text);
    EXPECT_EQ(text, "ABC");
    table.Unregister(upper);
    // After Unregister, that number, the next number and a negative one all make Find throw
    // EFieldEventError with the same message.
    for (int number : {upper, upper + 1, -1}) {
        try {
            table.Find(number);
            ADD_FAILURE() << "no error for " << number;
        } catch (const EFieldEventError& error) {
            EXPECT_STREQ(error.what(), "Invalid getformevent id");
        }
    }
}

} // namespace
} // namespace zentova
