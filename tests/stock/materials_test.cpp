// Materials entries and the remembered materials lists of "MSD".
#include "stock/materials.h"
#include "stock_fixture.h"

#include "common/exception.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TStockFolder;

// The four bytes of value, least significant first: 3 gives 03 00 00 00.
std::string Count(std::uint32_t value)
{
    return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
}

// A 256-byte field: the length in its first byte, then the text, then zeros; "Meal" gives 4, the
// four letters and 251 zeros.
std::string Short(const std::string& text)
{
    std::string field(256, '\0');
    field[0] = char(text.size());
    field.replace(1, text.size(), text);
    return field;
}

// The arguments are name, stock index, quantity and unit index. The text shows the quantity with
// the unit's name, and the 16-byte block carries the index and quantity that MaterialStockIndex
// and MaterialQuantity read. A third is shown to five decimals.
TEST(Materials, AnInventoryMaterialCarriesItsQuantityInItsBlock)
{
    const auto entry = InventoryMaterial("Flour", 3, 0.2, 1);
    EXPECT_EQ(entry.text, "Flour - 0.2kg");
    EXPECT_TRUE(IsInventoryMaterial(entry.text));
    EXPECT_EQ(MaterialStockIndex(entry), 3);
    EXPECT_EQ(MaterialQuantity(entry), 0.2);
    const std::array<std::uint8_t, 16> block{3, 0, 0, 0, 0, 0, 0, 0, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xC9, 0x3F};
    EXPECT_EQ(entry.attachment, block);
    EXPECT_FALSE(IsInventoryMaterial("Burger"));
    EXPECT_EQ(InventoryMaterial("Rum", 0, 1.0 / 3, 2).text, "Rum - 0.33333ml");
}

// Three records: Meal, then Chips with no materials, then MEAL with one. Lookup ignores case and
// takes the last matching record, so "meal" finds index 2. Both Meal records are kept, saving
// writes the same bytes, and a reload without damage returns nullopt.
TEST(Materials, TheFileRoundTripsAndTheLastRecordOfANameWins)
{
    TStockFolder folder;
    const std::string bytes = Count(3) + Short("Meal") + Count(2) + Short("Burger") + Short("Cola") + Short("Chips") +
                              Count(0) + Short("MEAL") + Count(1) + Short("Bun - 1units");
    folder.Put("MSD", bytes);
    TMatSalTable table;
    table.LoadMatSals("MSD");
    ASSERT_EQ(table.Records().size(), 3u);
    EXPECT_EQ(table.Records()[0], (TMatSalRec{"Meal", {"Burger", "Cola"}}));
    EXPECT_EQ(table.FindMatSal("meal"), 2);
    EXPECT_EQ(table.FindMatSal("Chips"), 1);
    EXPECT_EQ(table.FindMatSal("Fish"), -1);
    table.SaveMatSals("MSD");
    EXPECT_EQ(folder.Bytes("MSD"), bytes);

    EXPECT_EQ(table.LoadMatSals("MSD"), std::nullopt);
}

// LoadMatSals returns the byte offset where the failing record starts, or nullopt, and keeps every
// record that reads. Text after a name's stated length is not damage; a length byte of 255 is. A
// file count of 4294967295 reads the four records and reports damage where a fifth would start; a
// count cut short keeps nothing and reports offset 0.
TEST(Materials, EveryRecordThatReadsIsKeptAroundDamage)
{
    TStockFolder folder;
    const auto record = [](const std::string& name, std::uint32_t count, const std::vector<std::string>& materials) {
        std::string bytes = Short(name) + Count(count);
        for (const std::string& material : materials)
            bytes += Short(material);
        return bytes;
    };
    const std::string meal = record("Meal", 2, {"Burger", "Cola"});
    const std::string fish = record("Fish", 1, {"Cod - 1units"});
    const std::string tea = record("Tea", 1, {"Milk - 10ml"});
    const std::string pie = record("Pie", 0, {});
    const std::vector<std::string> all{"Meal", "Fish", "Tea", "Pie"};
    std::string nameRunsOn = fish;
    // Byte 10 lies in the padding after "Fish", which takes bytes 1 to 4.
    nameRunsOn[10] = 'x';
    std::string nameTooLong = fish;
    // The length byte now says 255.
    nameTooLong[0] = '\xFF';
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> damage;
        std::vector<std::string> kept;
    } cases[] = {
        {"whole", Count(4) + meal + fish + tea + pie, std::nullopt, all},
        {"a material count of 4294967295 in record 2",
         Count(4) + meal + record("Fish", 0xFFFFFFFF, {"Cod - 1units"}) + tea + pie, 4 + meal.size(),
         {"Meal", "Tea", "Pie"}},
        {"record 2's name padded with text", Count(4) + meal + nameRunsOn + tea + pie, std::nullopt, all},
        {"record 2's name 255 long", Count(4) + meal + nameTooLong + tea + pie, 4 + meal.size(), {"Meal", "Tea", "Pie"}},
        {"cut inside record 4", Count(4) + meal + fish + tea + pie.substr(0, 200), 4 + meal.size() + fish.size() + tea.size(),
         {"Meal", "Fish", "Tea"}},
        {"cut after record 3", Count(4) + meal + fish + tea, 4 + meal.size() + fish.size() + tea.size(),
         {"Meal", "Fish", "Tea"}},
        {"a count of 4294967295", Count(0xFFFFFFFF) + meal + fish + tea + pie,
         4 + meal.size() + fish.size() + tea.size() + pie.size(), all},
        {"cut inside the count", Count(4).substr(0, 2), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Put("MSD", c.bytes);
        TMatSalTable table;
        EXPECT_EQ(table.LoadMatSals("MSD"), c.damage);
        std::vector<std::string> names;
        for (const TMatSalRec& read : table.Records())
            names.push_back(read.name);
        EXPECT_EQ(names, c.kept);
    }
}

// Updating an existing name replaces its record in place, so the long name stays first. Names are
// cut to 255 characters and only the entries' texts are kept. Loading a missing file leaves no
// records.
TEST(Materials, UpdatingRecordsTheTextsUnderANameCutTo255)
{
    TStockFolder folder;
    TMatSalTable table;
    const std::string longName(300, 'x');
    table.UpdateMatSal(longName, {{"Burger", {}}, {"Cola", {}}});
    table.UpdateMatSal("Fish", {InventoryMaterial("Cod", 0, 1, 6)});
    table.UpdateMatSal(longName, {{"Chips", {}}});
    ASSERT_EQ(table.Records().size(), 2u);
    EXPECT_EQ(table.Records()[0], (TMatSalRec{longName.substr(0, 255), {"Chips"}}));
    EXPECT_EQ(table.Records()[1], (TMatSalRec{"Fish", {"Cod - 1units"}}));

    table.SaveMatSals("MSD");
    TMatSalTable loaded;
    loaded.LoadMatSals("MSD");
    EXPECT_EQ(loaded.Records(), table.Records());
    loaded.LoadMatSals("missing");
    EXPECT_TRUE(loaded.Records().empty());
}

// The remembered references come back only when a record exists (case ignored) and starts with a
// sales-item entry; an inventory record, an empty record or no record yields the live list.
TEST(Materials, TheEditorSeesSalesItemReferencesAgain)
{
    TMatSalTable table;
    table.UpdateMatSal("Meal", {{"Burger", {}}, {"Cola", {}}});
    table.UpdateMatSal("Fish", {InventoryMaterial("Cod", 0, 1, 6)});
    table.UpdateMatSal("Empty", {});
    const TStringList live{InventoryMaterial("Bun", 0, 1, 6), InventoryMaterial("Cola", 0, 1, 11)};
    const TStringList references{{"Burger", {}}, {"Cola", {}}};
    EXPECT_EQ(table.MatSalCompat("MEAL", live), references);
    EXPECT_EQ(table.MatSalCompat("Fish", live), live);
    EXPECT_EQ(table.MatSalCompat("Empty", live), live);
    EXPECT_EQ(table.MatSalCompat("Soup", live), live);
}

} // namespace
} // namespace zentova
