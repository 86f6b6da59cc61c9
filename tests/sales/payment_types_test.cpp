// The payment type list, its rules and the PAY file.
#include "sales/payment_types.h"

#include "../store/scratch_folder.h"
#include "common/exception.h"
#include "store/damaged_file.h"
#include "store/data_store.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Builds the four bytes of a 32-bit value, least significant first, as the tests lay out the PAY
// file's counts, name lengths and reserved fields; 13 gives the bytes 13, 0, 0, 0.
std::string Int32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// One entry as the file holds it: the name's length, then the name's bytes with no terminator,
// then four reserved bytes; Entry("Card") is 4 + 4 + 4 = 12 bytes.
std::string Entry(const std::string& name, std::uint32_t reserved = 0)
{
    return Int32(static_cast<std::uint32_t>(name.size())) + name + Int32(reserved);
}

class PaymentTypesTest : public ::testing::Test {
protected:
    // The destructor unsets the current store before the members are destroyed, so nothing later
    // is left pointing at a store that no longer exists.
    PaymentTypesTest() { TDataStore::SetCurrent(&m_store); }
    ~PaymentTypesTest() override { TDataStore::SetCurrent(nullptr); }

    std::string PayPath() const { return DynCompat(kPaymentTypesFile); }

    testing::TScratchFolder m_folder;
    // Declared after m_folder because members are built in declaration order and both of the
    // store's folders come from m_folder.Path().
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
};

TEST_F(PaymentTypesTest, LoadsTheFileOrFallsBackToCash)
{
    struct TCase {
        const char* name;
        std::optional<std::string> file;
        std::vector<std::string> expected;
    };
    // The third case shows that a nonzero reserved field is not checked and that a repeated name
    // is loaded twice; the last shows that a zero length gives an empty name rather than damage.
    const TCase cases[] = {
        {"no file", std::nullopt, {"Cash"}},
        {"count 0", Int32(0), {"Cash"}},
        {"reserved bytes ignored, duplicates kept",
         Int32(3) + Entry("Card", 0xDEADBEEF) + Entry("Cash") + Entry("Card"),
         {"Card", "Cash", "Card"}},
        {"an empty name is a name", Int32(1) + Entry(""), {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that a file written for an earlier case cannot turn up in the "no file"
        // case.
        std::filesystem::remove(PayPath());
        if (c.file)
            WriteFileBytes(PayPath(), *c.file);
        TPaymentTypes types;
        // "Voucher" appears in no expected list, so loading replaces the list instead of appending
        // to it.
        types.Add("Voucher");
        types.LoadPaymentTypes();
        EXPECT_EQ(types.Names(), c.expected);
        // Loading also leaves nothing selected, whatever the file held.
        EXPECT_EQ(types.Selected(), TPaymentTypes::kNoSelection);
    }
}

TEST_F(PaymentTypesTest, AFileOfMoreThanElevenKeepsTheFirstElevenAndNamesTheRest)
{
    std::string file = Int32(13);
    std::vector<std::string> names;
    for (int i = 1; i <= 13; ++i) {
        names.push_back("Type " + std::to_string(i));
        file += Entry(names.back());
    }
    WriteFileBytes(PayPath(), file);
    TPaymentTypes types;
    types.LoadPaymentTypes();
    EXPECT_EQ(types.Names(), std::vector<std::string>(names.begin(), names.begin() + 11));
    EXPECT_EQ(types.LeftOut(), (std::vector<std::string>{"Type 12", "Type 13"}));
    EXPECT_TRUE(types.CheckAdd().has_value());
    // The copy is named after the PAY file with ".leftout" added, and the notice below quotes that
    // same path.
    EXPECT_EQ(types.LeftOutCopy(), PayPath() + ".leftout");
    EXPECT_EQ(LeftOutPaymentTypesNotice(13, types.LeftOut(), types.LeftOutCopy()),
              "The payment types file holds 13 payment types, but there can be no more than 11. Left out: Type 12, "
              "Type 13. Saving the receipt settings writes the list without them; the whole file is kept as \"" +
                  PayPath() + ".leftout\".");
    // The save writes the eleven; the copy kept before it holds all thirteen.
    types.SavePaymentTypes();
    // The copy was taken from the thirteen-entry file before the save replaced it, so it matches
    // the original bytes exactly.
    EXPECT_EQ(ReadFileBytes(PayPath() + ".leftout"), file);
    types.LoadPaymentTypes();
    EXPECT_EQ(types.Count(), 11u);
    // Reloading the saved file finds only eleven entries, so no second copy is made and no
    // ".leftout2" name is taken.
    EXPECT_FALSE(std::filesystem::exists(PayPath() + ".leftout2"));

    // Eleven are all kept.
    WriteFileBytes(PayPath(), Int32(11) + file.substr(4, file.size() - 4 - 2 * Entry("Type 12").size()));
    types.LoadPaymentTypes();
    EXPECT_EQ(types.Count(), 11u);
    EXPECT_TRUE(types.LeftOut().empty());
}

TEST_F(PaymentTypesTest, DamagedFilesAreToldAndTheWholeEntriesUsed)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;
        // The offset named in the damage notice, at the start of the field that fails: 0 for a
        // count larger than the entries present, 4 for the first name's length, and 16 for
        // whatever follows a count and one "Card" entry (4 + 12 bytes).
        std::uint64_t damagedAt;
    } cases[] = {
        {"count beyond the entries", Int32(2) + Entry("Cash"), {"Cash"}, 0},
        {"count 2147483647", Int32(0x7FFFFFFF) + Entry("Cash") + Entry("Card"), {"Cash", "Card"}, 0},
        {"name longer than the file", Int32(2) + Entry("Card") + Int32(50) + "Cash", {"Card"}, 16},
        {"negative name length", Int32(1) + Int32(static_cast<std::uint32_t>(-3)), {"Cash"}, 4},
        {"bytes after the entries", Int32(1) + Entry("Card") + "xy", {"Card"}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> told;
        // The lambda holds a reference to this iteration's told, which is why the reporter is
        // reset before the vector goes out of scope.
        SetDamageReporter([&](const std::string& text) { told.push_back(text); });
        // The copy left by the previous case is removed so that this case's copy lands under the
        // plain ".damaged" name read back below.
        std::filesystem::remove(PayPath() + ".damaged");
        WriteFileBytes(PayPath(), c.bytes);
        TPaymentTypes types;
        types.LoadPaymentTypes();
        SetDamageReporter({});
        EXPECT_EQ(types.Names(), c.expected);
        // Exactly one notice comes from each load, whatever the damage.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("damaged at byte " + std::to_string(c.damagedAt) + "."), std::string::npos) << told[0];
        EXPECT_EQ(ReadFileBytes(PayPath() + ".damaged"), c.bytes);
    }
}

TEST_F(PaymentTypesTest, SavesTheLayoutItReads)
{
    TPaymentTypes types;
    types.Add("Card");
    types.Add("Room Charge");
    types.SavePaymentTypes();
    // A new list already holds "Cash", so two adds give a count of 3, and every saved reserved
    // field is zero.
    EXPECT_EQ(ReadFileBytes(PayPath()), Int32(3) + Entry("Cash") + Entry("Card") + Entry("Room Charge"));
    TPaymentTypes loaded;
    loaded.LoadPaymentTypes();
    EXPECT_EQ(loaded.Names(), types.Names());
}

TEST(PaymentTypes, HoldAtMostElevenAndAtLeastOne)
{
    TPaymentTypes types;
    // Starts at 2 because a new list already holds Cash; ten adds reach the limit of 11.
    for (int i = 2; i <= 11; ++i) {
        ASSERT_FALSE(types.CheckAdd());
        types.Add("Type " + std::to_string(i));
    }
    EXPECT_EQ(types.Count(), 11u);
    // Each Add selects the entry it added.
    EXPECT_EQ(types.SelectedName(), "Type 11");
    const auto full = types.CheckAdd();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->title, "Unable To Comply");
    EXPECT_EQ(full->text, "There can be no more than 11 payment types.");
    // An Add past the limit changes nothing; the message comes only from CheckAdd.
    types.Add("Twelfth");
    EXPECT_EQ(types.Count(), 11u);

    EXPECT_EQ(TPaymentTypes::CheckName(""), "Please enter a value for field 'name'.");
    EXPECT_FALSE(TPaymentTypes::CheckName("Card"));

    // Deleting keeps the selection's index, or moves it to the new last entry.
    types.Select(3);
    // With Cash, Type 2, Type 3, Type 4 at indexes 0 to 3, selection 3 is Type 4; once it is
    // deleted, Type 5 moves into index 3 and stays selected.
    types.DeleteSelected();
    EXPECT_EQ(types.Selected(), 3);
    EXPECT_EQ(types.SelectedName(), "Type 5");
    types.Select(9);
    // Ten entries remain, so 9 is the last; deleting it leaves nine, and the selection moves to
    // the new last index, 8.
    types.DeleteSelected();
    EXPECT_EQ(types.Selected(), 8);
    while (types.Count() > 1) {
        EXPECT_FALSE(types.CheckDelete());
        types.DeleteSelected();
    }
    const auto last = types.CheckDelete();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->title, "Unable To Comply");
    EXPECT_EQ(last->text, "You must have at least one payment type.");
    // DeleteSelected itself refuses to remove the last entry.
    types.DeleteSelected();
    EXPECT_EQ(types.Count(), 1u);

    types.ClearSelection();
    EXPECT_EQ(types.SelectedName(), "");
    // An index beyond the one remaining entry clears the selection instead of being kept.
    types.Select(5);
    EXPECT_EQ(types.Selected(), TPaymentTypes::kNoSelection);
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

TEST_F(PaymentTypesTest, OpensDrawerIsKeptInAFileOfItsOwnAndPayIsUnchanged)
{
    TPaymentTypes types;
    // With no drawer file, Cash opens the drawer, and names match regardless of case, as "cash"
    // here and "cheque" below show.
    EXPECT_TRUE(types.OpensDrawer("cash"));
    types.Add("Card");
    types.Add("Cheque");
    types.SetOpensDrawer("Cash", false);
    types.SetOpensDrawer("Cheque", true);
    // A name that is not in the list is not written to the drawer file.
    types.SetOpensDrawer("Gone", true);
    types.SavePaymentTypes();

    const std::string drawerPath = DynCompat(std::string(kPaymentTypesFile) + kOpensDrawerSuffix);
    // The drawer file holds one name per line, and only the names that open the drawer; Cash was
    // turned off.
    EXPECT_EQ(testing::ReadFileBytes(drawerPath), "Cheque\n");
    // The PAY file keeps its own layout, with no drawer flags in it.
    EXPECT_EQ(testing::ReadFileBytes(PayPath()), Int32(3) + Entry("Cash") + Entry("Card") + Entry("Cheque"));
    TPaymentTypes read;
    read.LoadPaymentTypes();
    for (const auto& [name, opens] : {std::pair{"Cash", false}, {"Card", false}, {"cheque", true}})
        EXPECT_EQ(read.OpensDrawer(name), opens) << name;

    // A shop that never chose: the cash drawer opens for cash.
    std::filesystem::remove(drawerPath);
    // Reloading without the drawer file brings the default back, even in a list loaded earlier
    // with other settings.
    read.LoadPaymentTypes();
    EXPECT_TRUE(read.OpensDrawer("Cash"));
    EXPECT_FALSE(read.OpensDrawer("Card"));
}

} // namespace
} // namespace zentova
