/*
 * Checks the static table of resource containers, their order and their picture lists, and
 * ResourceContainerOf, which maps a picture name to its container or to an empty string for an
 * unknown picture. A second test opens each built container with ResourceKey. It checks the entry
 * count and that every entry is a 24-bit bitmap, and skips when the containers were not built.
 */
#include "common/resource_manifest.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

TEST(ResourceManifestTest, ContainersAndTheirPictures)
{
    const auto& containers = ResourceContainers();
    ASSERT_EQ(containers.size(), 11u);
    EXPECT_EQ(containers.front().name, "LoadingRes");
    EXPECT_EQ(containers.front().entries.size(), 24u);
    EXPECT_EQ(containers.front().entries.back(), "ap345.bmp");
    EXPECT_EQ(containers[8].name, "BackupRes");

    struct Case {
        const char* picture;
        const char* container;
    };
    const Case cases[] = {{"ap15.bmp", "LoadingRes"},       {"Login Copy.BMP", "SalesRes"},
                          {"MAINMENU3.bmp", "MenuBuildRes"}, {"Setup And Master Files.bmp", "MenuBuildRes"},
                          {"BackupCompleteHL.bmp", "BackupRes"}, {"adminbk.bmp", "AdminRes"},
                          {"nothing.bmp", ""}};
    // Names with spaces and capitals are looked up as written; a picture in no container maps to
    // an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(ResourceContainerOf(c.picture), c.container) << c.picture;
}

} // namespace
} // namespace zentova

#include "common/builtin_keys.h"
#include "common/refc_container.h"

#include <filesystem>

namespace zentova {
namespace {

// The containers the build draws and packs into the program's static folder.
TEST(ResourceManifestTest, BuiltContainersHoldEveryPictureAs24BitBitmaps)
{
    const std::string folder = std::string(ZENTOVA_DIST_DIR) + "/static/";
    // The test is skipped rather than failed when the build has not produced the containers.
    if (!std::filesystem::exists(folder + "LoadingRes.refc"))
        GTEST_SKIP() << "resource containers are not built in this configuration";
    for (const TResourceContainer& container : ResourceContainers()) {
        TREFC refc(folder + container.name, nullptr, ResourceKey());
        ASSERT_EQ(refc.Count(), static_cast<int>(container.entries.size())) << container.name;
        for (const std::string& entry : container.entries) {
            const std::string bitmap = refc.ReadEntry(entry);
            // A bitmap's file and info headers take 54 bytes, so a shorter entry cannot hold
            // pixels. Byte 28 is the low byte of the bits-per-pixel field.
            ASSERT_GT(bitmap.size(), 54u) << entry;
            EXPECT_EQ(bitmap.substr(0, 2), "BM") << entry;
            EXPECT_EQ(static_cast<uint8_t>(bitmap[28]), 24) << entry;
        }
    }
    TREFC loading(folder + "LoadingRes", nullptr, ResourceKey());
    const std::string frame = loading.ReadEntry("ap345.bmp");
    // Bytes 18 and 22 are the low bytes of the width and height fields, and both hold 49.
    EXPECT_EQ(static_cast<uint8_t>(frame[18]), 49);
    EXPECT_EQ(static_cast<uint8_t>(frame[22]), 49);
}

} // namespace
} // namespace zentova
