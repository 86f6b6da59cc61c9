// Backups of the store's data folder taken while a data file is saved again and again: every
// copy is one whole saved version, and the live file keeps the last one saved.
#include "common/backup.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::TScratchFolder;

constexpr int kBackups = 20;

// Saved version v: its number and length, then a filler byte of its own, some 128 KiB long.
std::string Version(std::uint32_t v)
{
    const std::uint32_t size = 128 * 1024 + (v % 7) * 4096 + v % 13;
    std::string bytes(size, static_cast<char>(v));
    std::memcpy(bytes.data(), &v, 4);
    std::memcpy(bytes.data() + 4, &size, 4);
    return bytes;
}

void Save(const std::string& path, std::uint32_t v)
{
    const std::string bytes = Version(v);
    TFileChannel channel;
    channel.OpenRewrite(path);
    channel.Write(bytes.data(), bytes.size());
    channel.Close();
}

TEST(BackupWhileWritingTest, EveryCopyIsOneWholeSavedVersionAndTheLiveFileKeepsTheLast)
{
    TScratchFolder scratch;
    TDataStore store(scratch.Path() + "program/", scratch.Path() + "temp");
    const std::string stock = store.DynCompat("SCN");
    Save(stock, 0);

    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> saved{0};
    std::thread writer([&] {
        for (std::uint32_t v = 1; !stop; ++v) {
            Save(stock, v);
            saved = v;
        }
    });
    int completed = 0;
    for (int i = 0; i < kBackups; ++i)
        completed += IncrementalBackup(kBackups, store.DynamicDir()) ? 1 : 0;
    stop = true;
    writer.join();
    EXPECT_EQ(completed, kBackups);

    std::vector<std::string> backups;
    GetSortedBackupDirList(BackupRoot(store.DynamicDir()), backups);
    ASSERT_EQ(backups.size(), static_cast<std::size_t>(kBackups));
    std::set<std::uint32_t> seen;
    for (const std::string& folder : backups) {
        const std::string copy = ReadFileBytes(folder + "SCN.dynamic");
        ASSERT_GE(copy.size(), 8u) << folder;
        std::uint32_t v = 0;
        std::memcpy(&v, copy.data(), 4);
        EXPECT_TRUE(copy == Version(v)) << folder << " holds a torn copy of version " << v;
        seen.insert(v);
    }
    // The saves went on while the copies were taken.
    EXPECT_GE(seen.size(), 2u);
    EXPECT_TRUE(ReadFileBytes(stock) == Version(saved));
}

} // namespace
} // namespace zentova
