// The sample shops of the benchmarks, written by the sample shop tool into program folders: a
// small one made for each run, and a large one of 1,000,000 past sales and a stock of 1,000
// items, written once and kept in the build folder for later runs.
#pragma once

#include <sys/statvfs.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zentova::bench {

namespace fs = std::filesystem;

inline constexpr std::uint32_t kLargeShopSales = 1'000'000;
inline constexpr std::uint32_t kLargeShopStock = 1'000;

// Runs the sample shop tool for `programFolder`/dynamic; its output goes to `log`.
inline bool RunSampleShop(const fs::path& programFolder, const std::string& options, const fs::path& log)
{
    fs::create_directories(programFolder / "dynamic");
    const std::string command = "'" + std::string(ZENTOVA_BENCH_DIST_DIR) + "/sampleshop' " + options + " '" +
                                (programFolder / "dynamic").string() + "' > '" + log.string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

// A new folder under `parent`.
inline fs::path MakeFolder(const fs::path& parent, const std::string& name)
{
    std::string pattern = (parent / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// Copies a shop's data folder into `programFolder`/dynamic.
inline void CopyShop(const fs::path& shop, const fs::path& programFolder)
{
    fs::create_directories(programFolder);
    fs::copy(shop / "dynamic", programFolder / "dynamic", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The program folder of the large shop; empty (and `error` set) when it cannot be written.
inline fs::path LargeShop(std::string& error)
{
    const fs::path cache = fs::path(ZENTOVA_BENCH_DIST_DIR).parent_path() / "bench-data" / "large-shop";
    if (fs::exists(cache / "complete"))
        return cache;
    // Every sale syncs the sales file twice; in memory a sync costs nothing, so the shop is
    // written there and then copied to the disk.
    fs::path scratchParent = fs::temp_directory_path();
    struct statvfs memory {};
    if (::statvfs("/dev/shm", &memory) == 0 && memory.f_bavail * memory.f_frsize > (2ull << 30))
        scratchParent = "/dev/shm";
    const fs::path scratch = MakeFolder(scratchParent, "zentova-large-shop");
    if (scratch.empty()) {
        error = "cannot make a folder under " + scratchParent.string();
        return {};
    }
    std::fprintf(stderr, "Writing the large sample shop (%u sales, %u stock items) once into %s ...\n",
                 kLargeShopSales, kLargeShopStock, cache.string().c_str());
    const bool written = RunSampleShop(scratch,
                                       "--sales " + std::to_string(kLargeShopSales) + " --days 365 --stock " +
                                           std::to_string(kLargeShopStock),
                                       scratch / "sampleshop.log");
    if (!written) {
        std::ifstream log(scratch / "sampleshop.log");
        std::getline(log, error);
        error = "the sample shop tool failed: " + error;
    } else {
        fs::remove_all(cache);
        CopyShop(scratch, cache);
        std::ofstream(cache / "complete") << "written\n";
    }
    fs::remove_all(scratch);
    return written ? cache : fs::path();
}

} // namespace zentova::bench
