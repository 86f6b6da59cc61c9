// The menu file and its versions: the byte layout, loading the latest or a given version,
// appending versions without touching older ones, numbering, unfinished saves, and the version
// list.
#include "sales/menu_versions.h"
#include "store/damaged_file.h"

#include "menu_store.h"
#include "store/record_io.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstring>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::TMenuStore;

// Little-endian field bytes for hand-made menu files.
struct TFileBytes {
    std::string bytes;

    // Appends one raw byte; the other writers are built on it.
    TFileBytes& Byte(std::uint8_t value)
    {
        bytes += static_cast<char>(value);
        return *this;
    }
    // Writes the low byte first, so 3 becomes the bytes 3, 0, 0, 0 that the header checks below
    // expect.
    TFileBytes& U32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    // Copies the double's bit pattern and writes it low byte first; the shifts give the same order
    // on any host.
    TFileBytes& F64(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
    // A single length byte followed by the text, with no terminator.
    TFileBytes& Str1(const std::string& text)
    {
        Byte(static_cast<std::uint8_t>(text.size()));
        bytes += text;
        return *this;
    }
    // A version block is a 16-byte header, then the body. The header holds the version (4 bytes),
    // the saved time (8) and the body length (4), so the length field sits 12 bytes into the
    // block.
    TFileBytes& Block(std::uint32_t version, double savedAt, const std::string& body)
    {
        U32(version).F64(savedAt).U32(static_cast<std::uint32_t>(body.size()));
        bytes += body;
        return *this;
    }
};

// Base saved time. Tests add the version number to it, so each version's time differs and can be
// matched to its number.
const TDateTime kSavedAt = EncodeDateTime({2026, 3, 7, 9, 5, 0, 0});

// Two sale categories and "Unused Items". As written by hand the first item carries a "-" and a
// repeated caption follows it; as the program writes it back neither is there.
std::string FixtureBody(bool asTyped)
{
    TFileBytes body;
    // A category starts with its printer byte, then its extras-list byte, then its name; here that
    // is printer 1 and not an extras list.
    body.Byte(1).Byte(0).Str1("Mains");
    body.Str1(asTyped ? "Fish-Chips" : "FishChips");
    // The two bytes after a caption read 1, 0 when the item has one material and 0, 0 when it has
    // none. A material is its text followed by 16 bytes, here the values 1 to 16.
    body.Byte(1).Byte(0).Str1("Fish");
    for (int i = 0; i < 16; ++i)
        body.Byte(static_cast<std::uint8_t>(i + 1));
    // The price, then the name of the extras list the item uses.
    body.F64(8.5).Str1("Sauces (Extras Category)");
    // The repeated caption differs only in case and has its own price, 99, so the load must drop
    // it for the first item to keep 8.5.
    if (asTyped)
        body.Str1("fishchips").Byte(0).Byte(0).F64(99).Str1("None");
    // Byte 255 ends a category's item list; the second 255 after the last category ends the
    // category list.
    body.Byte(255);
    // Printer 3 and extras-list byte 1 make "Sauces" the extras list that the Mains item refers
    // to.
    body.Byte(3).Byte(1).Str1("Sauces");
    body.Str1("Ketchup").Byte(0).Byte(0).F64(0.5).Str1("None").Byte(255);
    // With TerminalPrinters, choice 4 is No Printing, as the missing-file test's saved bytes show
    // for "Unused Items".
    body.Byte(4).Byte(0).Str1(kUnusedItemsName);
    body.Str1("Old Pie").Byte(0).Byte(0).F64(3).Str1("").Byte(255);
    body.Byte(255);
    return body.bytes;
}

// Each entry has two texts: a choice shows the first, with the second, the printer name, in
// brackets, so {"Bar A", "Bar"} shows as "Bar A (Bar)". With these six entries and no network
// receipt printers, the choices are the first four plus No Printing at index 4.
std::vector<TPrinterListEntry> TerminalPrinters()
{
    return {{"Kitchen A", "Kitchen"}, {"Kitchen B", kNoPrinting}, {"Bar A", "Bar"},
            {"Bar B", kNoPrinting},   {"Order", "Office"},       {"Receipt", "Till"}};
}

class MenuVersions : public ::testing::Test {
protected:
    MenuVersions() { printers.Rebuild(TerminalPrinters()); }

    // Loads with listing on and returns the saved time that LoadMenus writes through its first
    // argument.
    TDateTime LoadSet(std::int64_t version, TMakeDefault makeDefault = TMakeDefault::Yes)
    {
        TDateTime savedAt = 0;
        versions.LoadMenus(savedAt, kMenuFileCode, version, makeDefault, TListVersions::Yes);
        return savedAt;
    }

    // Saves versions 1 to 3 of a one-category menu whose only item costs the version number.
    void SaveThreeVersions()
    {
        // Loading first gives the empty-store start: version 0 with "Unused Items" held aside.
        LoadSet(kLatestVersion);
        state.AddMenu("Drinks", TCategoryKind::Normal, 2);
        state.AddItem(0, {1.0, "Cola", {}, kNoExtras});
        // Takes "Unused Items" back in before saving, as every save in these tests does.
        state.CheckSwapUnassigned(TSwapDirection::In);
        for (std::uint32_t version = 1; version <= 3; ++version) {
            state.EditCategory(0).items[0].price = version;
            // Each pass appends the next version, so prices 1, 2 and 3 land in versions 1, 2 and
            // 3, saved at kSavedAt + 1 to kSavedAt + 3.
            versions.SaveMenus(TListVersions::Yes, kSavedAt + version);
        }
    }

    TMenuStore store;
    TCategoryPrinters printers;
    tsmen state;
    TMenuVersions versions{state, printers};
};

TEST_F(MenuVersions, ReadsTheByteLayoutAndWritesItBackByteForByte)
{
    // The file header holds the highest version, here 2, while the only block is version 2; the
    // save below raises it to 3.
    store.Put(TFileBytes().U32(2).Block(2, kSavedAt, FixtureBody(true)).bytes);

    EXPECT_EQ(LoadSet(kLatestVersion), kSavedAt);
    EXPECT_EQ(state.currentVersion, 2u);
    EXPECT_EQ(versions.HighestVersion(), 2u);
    // Two categories, not three, because "Unused Items" is held aside rather than counted.
    ASSERT_EQ(state.CategoryCount(), 2u);
    const tmenu& mains = state.Category(0);
    EXPECT_EQ(mains.printer, 1);
    EXPECT_FALSE(mains.isExtrasList);
    // Captions are compared without case after the "-" is dropped. "fishchips" therefore repeats
    // "FishChips", and its item, priced 99, is not kept.
    ASSERT_EQ(mains.items.size(), 1u) << "the repeated caption is dropped, the first one wins";
    EXPECT_EQ(mains.items[0].caption, "FishChips");
    EXPECT_EQ(mains.items[0].price, 8.5);
    ASSERT_EQ(mains.items[0].materials.size(), 1u);
    EXPECT_EQ(mains.items[0].materials[0].text, "Fish");
    EXPECT_EQ(mains.items[0].materials[0].attachment[15], 16);
    // The extras name stored on the item resolves to category 1, "Sauces".
    EXPECT_EQ(state.FindExtraList(mains.items[0].extrasCategory), 1);
    EXPECT_TRUE(state.Category(1).isExtrasList);
    EXPECT_EQ(state.HeldUnusedItems().name, kUnusedItemsName);
    EXPECT_EQ(state.HeldUnusedItems().items[0].caption, "Old Pie");

    // The editor takes "Unused Items" back and saves: version 3 holds the clean menu.
    state.CheckSwapUnassigned(TSwapDirection::In);
    // The save appends version 3 after the untouched hand-made block and raises the header from 2
    // to 3.
    versions.SaveMenus(TListVersions::No, kSavedAt + 1);
    const std::string expected = TFileBytes()
                                     .U32(3)
                                     .Block(2, kSavedAt, FixtureBody(true))
                                     .Block(3, kSavedAt + 1, FixtureBody(false))
                                     .bytes;
    EXPECT_EQ(store.Bytes(), expected);
}

TEST_F(MenuVersions, LoadsTheLatestOrAGivenVersion)
{
    SaveThreeVersions();
    // The header holds the highest version, 3, written low byte first.
    EXPECT_EQ(store.Bytes().substr(0, 4), std::string("\3\0\0\0", 4));

    const struct {
        std::int64_t requested;
        std::uint32_t loaded;
    } cases[] = {{kLatestVersion, 3}, {2, 2}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        // Unloading between cases makes each load start from nothing, so no category left over
        // from an earlier load can pass.
        versions.UnloadMenus();
        EXPECT_EQ(LoadSet(c.requested), kSavedAt + c.loaded);
        EXPECT_EQ(state.currentVersion, c.loaded);
        EXPECT_EQ(versions.HighestVersion(), 3u);
        // With TMakeDefault::Yes the loaded version also becomes the default, even when it is an
        // older one.
        EXPECT_EQ(versions.DefaultVersion(), c.loaded);
        ASSERT_EQ(state.CategoryCount(), 1u) << "Unused Items is held aside";
        EXPECT_EQ(state.Category(0).items[0].price, c.loaded);
        EXPECT_EQ(state.currentCategory, 0);
    }
    // Each listed entry pairs a version with its saved time, in version order.
    const std::vector<TMenuVersionEntry> listed{{1, kSavedAt + 1}, {2, kSavedAt + 2}, {3, kSavedAt + 3}};
    EXPECT_EQ(versions.VersionList(), listed);
}

TEST_F(MenuVersions, AVersionNotInTheFileLoadsTheLatestAndTellsTheUser)
{
    SaveThreeVersions();
    std::vector<std::string> notices;
    versions.SetNotice([&](const std::string& text) { notices.push_back(text); });

    // Version 9 is above the highest stored version, 3, so the latest is loaded and one notice
    // names both numbers.
    EXPECT_EQ(LoadSet(9), kSavedAt + 3);
    EXPECT_EQ(state.currentVersion, 3u);
    EXPECT_EQ(state.Category(0).items[0].price, 3);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Menu version 9 is not available; the latest version, 3, has been loaded instead.");
}

TEST_F(MenuVersions, AVersionOfMoreThan250CategoriesSellsTheFirst250AndTellsTheUser)
{
    // 252 categories of one item each, then "Unused Items": category bytes from 250 up are the
    // order lines' markers, so categories there could never be sold.
    TFileBytes body;
    for (int category = 0; category < 252; ++category)
        body.Byte(0).Byte(0).Str1("C" + std::to_string(category)).Str1("I" + std::to_string(category))
            .Byte(0).Byte(0).F64(1).Str1("None").Byte(255);
    body.Byte(4).Byte(0).Str1(kUnusedItemsName).Str1("Old Pie").Byte(0).Byte(0).F64(3).Str1("").Byte(255).Byte(255);
    store.Put(TFileBytes().U32(5).Block(5, kSavedAt, body.bytes).bytes);
    std::vector<std::string> notices;
    versions.SetNotice([&](const std::string& text) { notices.push_back(text); });

    LoadSet(kLatestVersion);
    // The last kept category is C249, and 252 − 2 = 250 are kept. "Unused Items" comes after the
    // two left out, yet it is still found and held aside.
    ASSERT_EQ(state.CategoryCount(), kMaxSellableCategories);
    EXPECT_EQ(state.Category(249).name, "C249");
    EXPECT_EQ(state.HeldUnusedItems().name, kUnusedItemsName);
    EXPECT_EQ(notices, std::vector<std::string>{"Menu version 5 holds 252 categories, but at most 250 can be sold: "
                                                "the last 2 are left out. The menu file still holds them."});
}

TEST_F(MenuVersions, AChangedPriceAppendsTheNextVersionAndLeavesTheOthersUntouched)
{
    SaveThreeVersions();
    const std::string before = store.Bytes();
    std::vector<std::uint32_t> settingsSaved;
    // Records each version passed to the settings saver, to check that a save calls it once with
    // the new number.
    versions.SetSettingsSaver([&](std::uint32_t version) { settingsSaved.push_back(version); });

    versions.UnloadMenus();
    LoadSet(kLatestVersion);
    EXPECT_FALSE(versions.IsModified());
    // The editor's steps: take "Unused Items" in, change a price, mark the menu modified.
    state.CheckSwapUnassigned(TSwapDirection::In);
    state.EditCategory(0).items[0].price = 4.75;
    // EditMenus numbers the coming version one above the highest stored, 3 + 1 = 4, makes it the
    // default and marks the menu modified.
    versions.EditMenus();
    EXPECT_EQ(state.currentVersion, 4u);
    EXPECT_EQ(versions.DefaultVersion(), 4u);
    EXPECT_TRUE(versions.IsModified());
    versions.EditMenus();
    EXPECT_EQ(state.currentVersion, 4u) << "a modified menu keeps its number";
    versions.SaveMenus(TListVersions::Yes, kSavedAt + 4);

    const std::string after = store.Bytes();
    EXPECT_EQ(after.substr(0, 4), std::string("\4\0\0\0", 4));
    ASSERT_GT(after.size(), before.size());
    // Everything after the 4-byte header is kept byte for byte: the save only appends its block
    // and rewrites the header.
    EXPECT_EQ(after.substr(4, before.size() - 4), before.substr(4));
    EXPECT_EQ(versions.HighestVersion(), 4u);
    EXPECT_FALSE(versions.IsModified());
    EXPECT_EQ(settingsSaved, std::vector<std::uint32_t>{4});
    ASSERT_EQ(versions.VersionList().size(), 4u);
    EXPECT_EQ(versions.VersionList().back(), (TMenuVersionEntry{4, kSavedAt + 4}));

    versions.UnloadMenus();
    LoadSet(kLatestVersion);
    EXPECT_EQ(state.currentVersion, 4u);
    EXPECT_EQ(state.Category(0).items[0].price, 4.75);
}

TEST_F(MenuVersions, AMissingFileIsUnusedItemsAloneAsVersionZero)
{
    // With no file, the load returns kNoDateTime and creates no file.
    EXPECT_EQ(LoadSet(kLatestVersion), kNoDateTime);
    EXPECT_FALSE(store.Exists());
    EXPECT_EQ(state.currentVersion, 0u);
    EXPECT_EQ(versions.HighestVersion(), 0u);
    EXPECT_EQ(state.CategoryCount(), 0u);
    EXPECT_EQ(state.HeldUnusedItems().name, kUnusedItemsName);
    EXPECT_EQ(state.HeldUnusedItems().printer, printers.NoPrintingIndex());
    EXPECT_FALSE(state.HeldUnusedItems().isExtrasList);

    // The first save makes the file with version 1.
    state.CheckSwapUnassigned(TSwapDirection::In);
    versions.SaveMenus(TListVersions::No, kSavedAt);
    // The file holds one block, version 1. Its body is "Unused Items" with printer byte 4 (No
    // Printing here), extras byte 0, its name, an empty item list (255) and the end of the
    // category list (255).
    const std::string expected =
        TFileBytes().U32(1).Block(1, kSavedAt, TFileBytes().Byte(4).Byte(0).Str1(kUnusedItemsName).Byte(255).Byte(255).bytes).bytes;
    EXPECT_EQ(store.Bytes(), expected);
}

TEST_F(MenuVersions, ASaveCutShortCostsNoStoredVersion)
{
    SaveThreeVersions();
    const std::string complete = store.Bytes();
    // A crash while block 4 was being written: its length still says "unfinished".
    const std::string torn =
        complete + TFileBytes().U32(4).F64(kSavedAt + 4).U32(kUnfinishedBodyLength).Byte(2).Byte(0).Str1("Dri").bytes;
    // Both cases leave bytes after block 3 that form no finished block. One is a block whose
    // length still reads kUnfinishedBodyLength, followed by part of a body; the other is six
    // bytes, fewer than a block header.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"unfinished body", torn},
        {"block header cut", complete + std::string("\4\0\0\0\0\0", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.Put(c.bytes);
        versions.UnloadMenus();
        LoadSet(kLatestVersion);
        // Neither tail counts, so the latest version is still 3 and the list has three entries.
        EXPECT_EQ(state.currentVersion, 3u);
        EXPECT_EQ(versions.VersionList().size(), 3u);

        // The next save cuts the unfinished block off and appends a reachable one.
        state.CheckSwapUnassigned(TSwapDirection::In);
        versions.SaveMenus(TListVersions::No, kSavedAt + 4);
        const std::string after = store.Bytes();
        EXPECT_EQ(after.substr(4, complete.size() - 4), complete.substr(4));
        versions.UnloadMenus();
        LoadSet(kLatestVersion);
        // The new block takes number 4, the number the unfinished block never got.
        EXPECT_EQ(state.currentVersion, 4u);
        EXPECT_EQ(versions.VersionList().size(), 4u);
    }
}

TEST_F(MenuVersions, DamagedBlocksAreToldAndASaveKeepsEveryVersionThatReads)
{
    SaveThreeVersions();
    const std::string complete = store.Bytes();
    // Where block 2's length field lies: after the header and block 1, 12 bytes into block 2.
    const std::uint64_t block2 = 4 + (complete.size() - 4) / 3;
    // Overwrites block 2's length field with the given value, low byte first.
    const auto withLength = [&](std::uint32_t length) {
        std::string bytes = complete;
        for (int i = 0; i < 4; ++i)
            bytes[block2 + 12 + i] = static_cast<char>(length >> (8 * i));
        return bytes;
    };
    // Bytes that belong to no block, between blocks 1 and 2.
    const std::string between = complete.substr(0, block2) + "\x01\x02\x03\x04\x05" + complete.substr(block2);
    // In the first three cases versions 1 to 3 are all still offered; a cut inside block 3 loses
    // version 3.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<double> prices; // of the versions still offered, in order
    } cases[] = {
        {"block 2's length 2147483647", withLength(0x7FFFFFFF), {1, 2, 3}},
        {"block 2's length 3", withLength(3), {1, 2, 3}},
        {"five bytes between blocks 1 and 2", between, {1, 2, 3}},
        {"cut inside block 3's body", complete.substr(0, complete.size() - 9), {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> told;
        // Collects the damage reports of this case only.
        SetDamageReporter([&](const std::string& text) { told.push_back(text); });
        // Removes any copy an earlier case left, so the comparison below sees this case's copy.
        std::remove((store.Path() + ".damaged").c_str());
        store.Put(c.bytes);
        // A new TMenuVersions for each case, so no block list from an earlier case carries over.
        TMenuVersions fresh{state, printers};
        state.UnloadMenus();
        TDateTime savedAt = 0;
        fresh.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
        ASSERT_EQ(fresh.VersionList().size(), c.prices.size());
        EXPECT_EQ(told.size(), 1u);
        // The load reports the damage once and keeps the damaged bytes as a copy at the file's
        // path plus ".damaged".
        EXPECT_EQ(ReadFileBytes(store.Path() + ".damaged"), c.bytes);
        EXPECT_EQ(store.Bytes(), c.bytes) << "loading writes nothing";

        // The next save keeps every version that reads and adds its own.
        state.CheckSwapUnassigned(TSwapDirection::In);
        state.EditCategory(0).items[0].price = 4;
        fresh.SaveMenus(TListVersions::No, kSavedAt + 4);
        state.UnloadMenus();
        fresh.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
        EXPECT_EQ(state.Categories()[0].items[0].price, 4);
        std::vector<double> prices;
        for (const auto& entry : fresh.VersionList()) {
            // TMakeDefault::No loads each listed version without changing the default, so the
            // prices can be read version by version.
            fresh.CheckLoadUpdate(entry.version, TMakeDefault::No);
            prices.push_back(state.Categories()[0].items[0].price);
        }
        std::vector<double> expected = c.prices;
        expected.push_back(4);
        EXPECT_EQ(prices, expected);
        // Clears the reporter, whose function refers to `told`, before that vector goes out of
        // scope.
        SetDamageReporter({});
    }
}

TEST_F(MenuVersions, ABlockThatReachedTheDiskBeforeItsHeaderCounts)
{
    SaveThreeVersions();
    std::string bytes = store.Bytes();
    versions.UnloadMenus();
    LoadSet(kLatestVersion);
    state.CheckSwapUnassigned(TSwapDirection::In);
    versions.SaveMenus(TListVersions::No, kSavedAt + 4);
    // Put back the header of three versions, as a crash before the header's write leaves it.
    bytes = store.Bytes();
    // Versions stay below 256 here, so the header's low byte alone holds the number. Setting it to
    // 3 makes the header claim one version fewer than the file holds.
    bytes[0] = 3;
    store.Put(bytes);

    versions.UnloadMenus();
    LoadSet(kLatestVersion);
    // Block 4 is complete, so it is still read and counted although the header stops at 3.
    EXPECT_EQ(state.currentVersion, 4u);
    EXPECT_EQ(versions.HighestVersion(), 4u);
    versions.EditMenus();
    EXPECT_EQ(state.currentVersion, 5u) << "the next save must not repeat number 4";
}

TEST_F(MenuVersions, CheckLoadUpdateLoadsOnlyAnotherVersion)
{
    SaveThreeVersions();
    versions.UnloadMenus();
    LoadSet(kLatestVersion);

    // Version 3 is already loaded, so nothing is loaded and the call returns false.
    EXPECT_FALSE(versions.CheckLoadUpdate(3, TMakeDefault::No));
    EXPECT_TRUE(versions.CheckLoadUpdate(1, TMakeDefault::No));
    EXPECT_EQ(state.currentVersion, 1u);
    EXPECT_EQ(state.Category(0).items[0].price, 1);
    // Loading version 1 with TMakeDefault::No leaves the default at 3.
    EXPECT_EQ(versions.DefaultVersion(), 3u);
    EXPECT_TRUE(versions.CheckLoadUpdate(versions.DefaultVersion(), TMakeDefault::No));
    EXPECT_EQ(state.Category(0).items[0].price, 3);
    // Still one category, because reloading the default keeps "Unused Items" aside.
    EXPECT_EQ(state.CategoryCount(), 1u);
}

TEST_F(MenuVersions, AnOpenFileIsReadBlockByBlockIntoACopyOfTheState)
{
    SaveThreeVersions();
    versions.UnloadMenus();
    LoadSet(kLatestVersion);
    // Keeps a copy of the loaded state, with "Unused Items" held aside, to restore after the
    // block-by-block reads.
    state.currentCategory = 0;
    const tsmen live = state;

    TFileChannel file;
    file.OpenRead(store.Path());
    const auto index = ScanMenuFile(file);
    ASSERT_EQ(index.blocks.size(), 3u);
    // Moves back from block 2's body to the start of its header, where this LoadMenus overload
    // starts reading.
    file.Seek(index.blocks[1].bodyPosition - kMenuBlockHeaderSize);
    TDateTime savedAt = 0;
    // The call returns the position just past the block it read, so the next call reads the
    // following block without a seek.
    EXPECT_EQ(versions.LoadMenus(savedAt, file, TMakeDefault::No), index.blocks[1].End());
    EXPECT_EQ(savedAt, kSavedAt + 2);
    EXPECT_EQ(state.currentVersion, 2u);
    ASSERT_EQ(state.CategoryCount(), 2u);
    EXPECT_EQ(state.Category(1).name, kUnusedItemsName) << "an open file's load holds nothing aside";
    EXPECT_EQ(state.Category(0).items[0].price, 2);
    // The next block follows directly.
    EXPECT_EQ(versions.LoadMenus(savedAt, file, TMakeDefault::No), index.blocks[2].End());
    EXPECT_EQ(state.currentVersion, 3u);
    // With TMakeDefault::No the default stays at the 3 set by the earlier LoadSet.
    EXPECT_EQ(versions.DefaultVersion(), 3u);

    // Assigning the copy restores the earlier state, with one category and "Unused Items" aside
    // again.
    state = live;
    EXPECT_EQ(state.CategoryCount(), 1u);
    EXPECT_EQ(state.HeldUnusedItems().name, kUnusedItemsName);
}

TEST(MenuVersionText, IsTheNumberAndTheLocalesShortDateAndLongTime)
{
    // Saves the default locale so the test can restore it for the tests that follow.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // EncodeTime adds seven seconds, which the long time shows. The UK short date has a four-digit
    // year, while the German one below has two digits.
    EXPECT_EQ(MenuVersionText({12, kSavedAt + EncodeTime(0, 0, 7, 0)}), "12 07/03/2026 09:05:07");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(MenuVersionText({3, kSavedAt}), "3 07.03.26 09:05:00");
    QLocale::setDefault(previous);
}

TEST(CategoryPrinters, AreThePrintersListWithoutItsLastTwoThenNoPrinting)
{
    // Giving the sixth entry another first text shows that a choice's text is built from the
    // entry's first text and its printer name.
    auto server = TerminalPrinters();
    server[5].role = "Default Receipt";
    const struct {
        std::size_t networkReceiptPrinters;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"Kitchen A (Kitchen)", "Kitchen B (No Printing)", "Bar A (Bar)", "Bar B (No Printing)", "No Printing"}},
        {1, {"Kitchen A (Kitchen)", "Kitchen B (No Printing)", "Bar A (Bar)", "Bar B (No Printing)", "Order (Office)",
             "No Printing"}},
        {3, {"Kitchen A (Kitchen)", "Kitchen B (No Printing)", "Bar A (Bar)", "Bar B (No Printing)", "Order (Office)",
             "Default Receipt (Till)", "TILL-1*'s Receipt (Front)", "No Printing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.networkReceiptPrinters);
        // Without network receipt printers, the six terminal entries lose their last two, leaving
        // four choices plus No Printing. Each added TILL entry lengthens the list by one, so 1
        // adds "Order" and 3 add "Default Receipt" and the first TILL entry.
        auto list = c.networkReceiptPrinters == 0 ? TerminalPrinters() : server;
        for (std::size_t n = 1; n <= c.networkReceiptPrinters; ++n)
            list.push_back({"TILL-" + std::to_string(n) + "*'s Receipt", n == 1 ? "Front" : "Back"});
        TCategoryPrinters printers;
        // Selecting 0 before Rebuild shows that a rebuild moves the selection to No Printing.
        printers.Select(0);
        printers.Rebuild(list);
        std::vector<std::string> texts;
        for (const auto& choice : printers.Choices())
            texts.push_back(choice.text);
        EXPECT_EQ(texts, c.expected);
        EXPECT_EQ(printers.NoPrintingIndex(), c.expected.size() - 1);
        EXPECT_EQ(printers.Selected(), printers.NoPrintingIndex());
        EXPECT_EQ(printers.Choice(2).printerName, "Bar");
        EXPECT_EQ(printers.Choice(2).optionIndex, 2u);
        // An index stored where there were more choices prints nowhere here.
        EXPECT_TRUE(printers.Choice(printers.NoPrintingIndex()).PrintsNowhere());
        // An index far past the choices gives kNoPrinting as its printer name.
        EXPECT_EQ(printers.Choice(200).printerName, kNoPrinting);
    }
}

} // namespace
} // namespace zentova
