// The supplier file and the suppliers' rules: records that survive a save and load whatever
// their length, damaged files, the new-supplier and deletion checks, addresses cut to five
// lines and the text blocks of purchase orders.
#include "stock/purchase_lookups.h"
#include "stock/suppliers.h"
#include "stock_fixture.h"

#include "common/exception.h"
#include "sales/transaction_file.h"
#include "store/damaged_file.h"
#include "store/file_channel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zentova {
namespace {

using testing::Item;
using testing::TStockFolder;

tsupermen Shop()
{
    // Gives every section a value, so a save and load that dropped any field would show up in the
    // comparison.
    tsupermen supermen;
    supermen.store = {"Corner Cafe", "1 High St\r\nTown", "Ann", "123", "456", "cafe@example.org"};
    supermen.billing = {"Cafe Ltd", "PO Box 9", "", "", "", ""};
    supermen.endMessage = {"kept", "{\\rtf1 Thank you}", "a", "b", "c", "d"};
    // The length is given explicitly because the picture contains a NUL byte, which would cut a
    // C-string constructor short.
    supermen.endPicture = std::string("BM\x00\xFF\x01", 5);
    supermen.suppliers = {{"Miller & Sons", "Mill Lane", "Bob", "1", "2", "bob@mill.example"},
                          {"Dairy Co", "", "", "", "", ""}};
    return supermen;
}

// The file as the program writes it, with `count` in place of the real number of suppliers.
void WriteWithCount(const tsupermen& supermen, std::uint32_t count)
{
    TFileChannel file;
    file.OpenRewrite(DynCompat(kSupplierFile));
    blockwritestorerec(file, supermen.store);
    blockwritestorerec(file, supermen.billing);
    blockwritestorerec(file, supermen.endMessage);
    blockwriteinteger(file, static_cast<std::int32_t>(supermen.endPicture.size()));
    blockwritebytes(file, supermen.endPicture);
    // The count is written as a signed 32-bit value. A count of 0xFFFFFFFF therefore goes into the
    // file as -1.
    blockwriteinteger(file, static_cast<std::int32_t>(count));
    for (const storerec& supplier : supermen.suppliers)
        blockwritestorerec(file, supplier);
    file.Close();
}

TEST(SupplierFileTest, EverythingSurvivesASaveAndLoadAndLongFieldsKeepTheirLimits)
{
    TStockFolder folder;
    tsupermen supermen = Shop();
    // Address and e-mail have two-byte lengths; the other four fields stop at 255 characters.
    const std::string longAddress(70000, 'a');
    supermen.suppliers.push_back({std::string(300, 'N'), std::string(1000, 'x') + "\r\nEnd", std::string(256, 'c'), "",
                                  "", std::string(400, 'e')});
    supermen.store.address = longAddress;
    SaveSupermen(supermen);

    tsupermen loaded;
    int records = 0;
    // The callback runs once per supplier record read, three times here.
    LoadSupermen(loaded, kSupplierFile, [&] { ++records; });
    EXPECT_EQ(records, 3);
    ASSERT_EQ(loaded.suppliers.size(), 3u);
    EXPECT_EQ(loaded.suppliers[2].address, std::string(1000, 'x') + "\r\nEnd");
    EXPECT_EQ(loaded.suppliers[2].email, std::string(400, 'e'));
    EXPECT_EQ(loaded.suppliers[2].name, std::string(255, 'N'));
    EXPECT_EQ(loaded.suppliers[2].contactName, std::string(255, 'c'));
    EXPECT_EQ(loaded.store.address, longAddress.substr(0, 65535));
    // The over-long supplier and the truncated address are set aside, so everything else must
    // match exactly.
    loaded.suppliers.pop_back();
    loaded.store.address = supermen.store.address = "";
    supermen.suppliers.pop_back();
    EXPECT_EQ(loaded, supermen);
}

TEST(SupplierFileTest, MissingFileLoadsEmptyWithoutCreatingIt)
{
    TStockFolder folder;
    tsupermen supermen = Shop();
    // The filled-in Shop must be reset to an empty value, which proves that a load from nothing
    // still clears the target.
    LoadSupermen(supermen);
    EXPECT_EQ(supermen, tsupermen{});
    EXPECT_FALSE(std::filesystem::exists(DynCompat(kSupplierFile)));
}

TEST(SupplierFileTest, CountThatDisagreesWithTheRecordsNeitherOverflowsNorLosesSuppliers)
{
    TStockFolder folder;
    // Neither too few, nor zero, nor a huge count changes the result. The loader reads the two
    // suppliers that are actually there.
    for (const std::uint32_t count : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        WriteWithCount(Shop(), count);
        tsupermen loaded;
        LoadSupermen(loaded);
        EXPECT_EQ(CreateSUList(loaded), (std::vector<std::string>{"Miller & Sons", "Dairy Co"}));
    }
}

TEST(SupplierFileTest, DamagedFilesAreKeptAsACopyToldAndReadPastTheDamage)
{
    TStockFolder folder;
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    tsupermen shop = Shop();
    shop.suppliers.push_back({"Green Grocers", "Market 4", "Cy", "7", "", ""});
    shop.suppliers.push_back({"Wine Cellar", "", "Di", "", "", "wine@example.org"});
    SaveSupermen(shop);
    const std::string whole = folder.Bytes(kSupplierFile);
    // Store (6 strings), billing, end message, picture length, picture, count, then suppliers.
    const std::size_t store = whole.find("Cafe Ltd") - 1;
    // The picture bytes are preceded by their 4-byte length, which is the offset that the
    // huge-picture case corrupts.
    const std::size_t picture = whole.find("BM\x00\xFF", 0, 4) - 4;
    // The first supplier starts after the picture length, the picture itself and the 4-byte
    // supplier count.
    const std::size_t first = picture + 4 + shop.endPicture.size() + 4;
    const std::size_t second = whole.find("Dairy Co") - 1;
    const std::vector<std::string> all{"Miller & Sons", "Dairy Co", "Green Grocers", "Wine Cellar"};
    const auto with = [&](std::size_t at, std::uint8_t byte) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(byte);
        return bytes;
    };
    std::string hugePicture = whole;
    hugePicture.replace(picture, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    const struct {
        const char* name;
        std::string bytes;
        std::uint64_t offset;
        std::vector<std::string> suppliers;
        std::string storeName;
    } cases[] = {
        {"empty", "", 0, {}, ""},
        {"cut inside the store's details", whole.substr(0, store - 5), 0, {}, ""},
        {"cut inside the last supplier", whole.substr(0, whole.size() - 3), whole.find("Wine Cellar") - 1,
         {"Miller & Sons", "Dairy Co", "Green Grocers"}, "Corner Cafe"},
        {"the first supplier's name length flipped", with(first, 0xF2), first, {"Dairy Co", "Green Grocers", "Wine Cellar"},
         "Corner Cafe"},
        {"the second supplier's name 255 long", with(second, 0xFF), second, {"Miller & Sons", "Green Grocers", "Wine Cellar"},
         "Corner Cafe"},
        {"a picture length of 2147483647", hugePicture, picture, all, "Corner Cafe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        // Each case's copy is removed first, so the ".damaged" file checked below comes from this
        // case alone.
        std::filesystem::remove(DynCompat(kSupplierFile) + ".damaged");
        folder.Put(kSupplierFile, c.bytes);
        // Starting from Shop rather than empty shows that the fields of a damaged file that cannot
        // be read end up cleared.
        tsupermen loaded = Shop();
        LoadSupermen(loaded);
        EXPECT_EQ(CreateSUList(loaded), c.suppliers);
        EXPECT_EQ(loaded.store.name, c.storeName);
        EXPECT_EQ(folder.Bytes(kSupplierFile), c.bytes) << "the file itself is untouched";
        EXPECT_EQ(testing::ReadFileBytes(DynCompat(kSupplierFile) + ".damaged"), c.bytes);
        ASSERT_EQ(told.size(), 1u);
        // Each load tells the reporter once, naming the byte offset where reading failed.
        EXPECT_NE(told[0].find("is damaged at byte " + std::to_string(c.offset) + "."), std::string::npos) << told[0];
    }
    // Clears the reporter so that later tests do not call into this test's captured vector.
    SetDamageReporter({});
}

TEST(SupplierRulesTest, NewSupplierNeedsANameNoOtherSupplierHasIgnoringCase)
{
    const tsupermen supermen = Shop();
    // "DAIRY co" clashes despite the case. "Dairy Co " with a trailing space is accepted, so names
    // are compared without trimming.
    const std::pair<const char*, TFormCheck> cases[] = {
        {"", {0, "Please enter a value for field 'Name'.", "Form Error"}},
        {"DAIRY co", {0, "This name has been used for a supplier already, please choose another name.", "Form Error"}},
        {"Dairy Co ", {}},
        {"Fishmonger", {}},
    };
    for (const auto& [name, verdict] : cases)
        EXPECT_EQ(SUPCheck(supermen, name), verdict) << name;
}

class SupplierStockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stockrec flour = Item("Flour", {2});
        // The different case shows that supplier names are matched regardless of case.
        flour.Supplier = "miller & SONS";
        stockrec gone = Item("Cream", {});
        gone.Supplier = "Dairy Co";
        gone.Listed = 0;
        // Cream is unlisted and names the dairy, so the dairy is referred to only by a deleted
        // item.
        m_stock.MutableItems() = {gone, flour};
        m_stock.RefreshStock();
    }

    TStockFolder m_folder;
    TStockTable m_stock;
    tsupermen m_supermen = Shop();
};

TEST_F(SupplierStockTest, DeletionIsRefusedForListedItemsThenForPendingOrders)
{
    // Supplier 0 is refused because listed Flour names it. The refusal names the first such item.
    EXPECT_EQ(SupplierDeleteRefusal(m_stock, m_supermen, 0, std::nullopt),
              (TRefusal{"Request Error", "Sorry, this supplier is still used by an inventory item, namely Flour.\r\n"
                                         "Delete the inventory item and then try deleting this supplier again."}));
    // Only a deleted item names the dairy.
    EXPECT_EQ(SupplierDeleteRefusal(m_stock, m_supermen, 1, std::nullopt), std::nullopt);

    transrec order;
    order.number = 4;
    order.receiptHeader = "DAIRY CO";
    EXPECT_EQ(PendingOrderForSupplier("Dairy Co"), std::nullopt);
    // The order's receipt header holds the supplier name. The lookup matches "DAIRY CO" regardless
    // of case and returns the order's number, 4.
    AddTransDirect(order, kPendingOrderFile, 5);
    const auto pending = PendingOrderForSupplier("Dairy Co");
    EXPECT_EQ(pending, 4u);
    EXPECT_EQ(PendingOrderForSupplier("Miller & Sons"), std::nullopt);
    EXPECT_EQ(SupplierDeleteRefusal(m_stock, m_supermen, 1, pending),
              (TRefusal{"Request Error", "Sorry, this supplier is still used by a pending purchase order, namely "
                                         "order 5.\r\nDelete the order and then try deleting this supplier again."}));
}

TEST_F(SupplierStockTest, ChoosingASupplierForAnOrderNeedsOneWithListedItems)
{
    // Index -1 means nothing chosen. The dairy, at 1, has only a deleted item, so only Miller &
    // Sons, at 0, is accepted.
    EXPECT_EQ(SelectSupplierCheck(m_stock, m_supermen, -1),
              (TFormCheck{0, "Please enter a value for field 'supplier'.", "Form Error"}));
    EXPECT_EQ(SelectSupplierCheck(m_stock, m_supermen, 1),
              (TFormCheck{0, "This supplier has no related inventory items,\r\nplease choose a different supplier.",
                          "Form Error"}));
    EXPECT_TRUE(SelectSupplierCheck(m_stock, m_supermen, 0).Accepted());
}

TEST(SupplierRulesTest, DeletingSelectsTheNextSupplierOrTheNewLast)
{
    tsupermen supermen = Shop();
    AddSupplier(supermen, "Fishmonger");
    // Deleting the middle of three suppliers selects the one that moved into its place. Deleting
    // the last of two selects the new last. Deleting the only supplier leaves nothing to select.
    EXPECT_EQ(DeleteSupplier(supermen, 1), 1u);
    EXPECT_EQ(CreateSUList(supermen), (std::vector<std::string>{"Miller & Sons", "Fishmonger"}));
    EXPECT_EQ(DeleteSupplier(supermen, 1), 0u);
    EXPECT_EQ(DeleteSupplier(supermen, 0), std::nullopt);
    EXPECT_TRUE(supermen.suppliers.empty());
}

TEST(SupplierTextTest, AddressesKeepTheirFirstFiveLines)
{
    // A trailing line break after the fifth line is dropped. A bare "\n" separates lines too. An
    // empty line counts as one of the five.
    const std::pair<const char*, const char*> cases[] = {
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", "1\r\n2\r\n3\r\n4\r\n5"},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n", "1\r\n2\r\n3\r\n4\r\n5"},
        {"1\n2\n3\n4\n5\n6", "1\n2\n3\n4\n5"},
        {"1\r\n2\r\n3\r\n4\r\n5", "1\r\n2\r\n3\r\n4\r\n5"},
        {"1\r\n\r\n3", "1\r\n\r\n3"},
        {"", ""},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(LimitAddressLines(typed), kept) << typed;
}

TEST(SupplierTextTest, TextBlocksLeaveOutEmptyValuesWithTheirPrefixes)
{
    // Each block starts with the name line and the address. Then come "Phone: " ending in a tab
    // and "Fax: " ending in "\r\n". An empty value is left out with its prefix. An address that
    // already ends in "\r\n" gets no second one. The contact and e-mail do not appear.
    const std::pair<storerec, const char*> stores[] = {
        {{"Cafe", "", "Ann", "123", "", ""}, "Cafe\r\nPhone: 123\t"},
        {{"Cafe", "1 High St\r\nTown\r\n", "Ann", "123", "456", "x@y"}, "Cafe\r\n1 High St\r\nTown\r\nPhone: 123\tFax: 456\r\n"},
        {{"", "", "", "", "9", ""}, "Fax: 9\r\n"},
        {{}, ""},
    };
    for (const auto& [record, text] : stores)
        EXPECT_EQ(GetStoreRecString(record), text) << text;
    // For a vendor the contact line appears but the address does not. The contact's trailing
    // "\r\n" is not doubled.
    EXPECT_EQ(GetVendorString({"Mill", "Lane", "Bob\r\n", "1", "", ""}), "Mill\r\nBob\r\nPhone: 1\t");
    EXPECT_EQ(lineusecheck("", "x\n", false), "x\t");
}

} // namespace
} // namespace zentova
