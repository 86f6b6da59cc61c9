// Materials entries and the remembered materials lists of "MSD".
#include "stock/materials.h"
#include "stock_fixture.h"

#include "common/exception.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TStockFolder;

std::string Count(std::uint32_t value)
{
    return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
}

std::string Short(const std::string& text)
{
    std::string field(256, '\0');
    field[0] = char(text.size());
    field.replace(1, text.size(), text);
    return field;
}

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

    folder.Put("MSD", bytes.substr(0, bytes.size() - 1));
    EXPECT_THROW(table.LoadMatSals("MSD"), EInOutError);
    // A count far beyond the file fails at its end rather than allocating.
    folder.Put("MSD", Count(0xFFFFFFFF) + Short("Meal") + Count(0xFFFFFFFF));
    EXPECT_THROW(table.LoadMatSals("MSD"), EInOutError);
}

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
