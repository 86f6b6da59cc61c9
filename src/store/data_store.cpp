// Folders of the installation and of the run, and the resolution of data-file codes to paths.
#include "store/data_store.h"

#include "common/date_time.h"
#include "common/exception.h"
#include "common/folder_handle.h"
#include "common/install_record.h"
#include "common/user_temp_folder.h"
#include "store/file_channel.h"
#include "common/file_routines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zentova {

namespace fs = std::filesystem;

namespace {

// The store that the free functions below use. SetCurrent sets it, and the destructor clears it
// when it points at the store being destroyed.
TDataStore* g_current = nullptr;

TMessageHook& ExistCompatHook()
{
    // A function-local static, so it exists on first use from any caller.
    static TMessageHook hook;
    return hook;
}

// Keeps only what follows the last '/': "a/b/DAT.dynamic" gives "DAT.dynamic".
std::string FileNamePart(const std::string& name)
{
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string ToLower(std::string text)
{
    // Only ASCII letters change, so lengths and offsets match the original text.
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// 32 upper-case hex digits laid out like a printed identifier with its punctuation removed: the
// first eight bytes (the date-time double) as a 32-bit and two 16-bit little-endian numbers,
// the last eight bytes one by one.
std::string TempIdentifier()
{
    std::array<std::uint8_t, 16> bytes{};
    const TDateTime now = Now();
    std::uint64_t bits = 0;
    // The double's bit pattern is copied, not converted, so these eight bytes follow the moment
    // itself.
    std::memcpy(&bits, &now, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    std::random_device device;
    // Two 32-bit draws fill bytes 8 to 15, each stored low byte first.
    for (int i = 8; i < 16; i += 4) {
        const std::uint32_t value = device();
        for (int k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text;
    for (int index : kOrder) {
        text += kHex[bytes[index] >> 4];
        text += kHex[bytes[index] & 0xF];
    }
    return text;
}

} // namespace

// The program folder is made absolute and normalised. An empty dataDir puts the data in "dynamic/"
// under it.
TDataStore::TDataStore(const std::string& programDir, const std::string& tempBase, const std::string& dataDir)
    : m_programDir(WithSeparator(fs::absolute(programDir).lexically_normal().string())),
      m_dynamicDir(dataDir.empty() ? m_programDir + "dynamic/" : WithSeparator(dataDir))
{
    // m_tempFolder must be set before GenerateUnusedTempDir, which makes the run's folder inside
    // it.
    m_tempFolder = PerUserTempFolder(m_programDir, tempBase);
    m_runTempDir = GenerateUnusedTempDir();
}

TDataStore::~TDataStore()
{
    if (g_current == this)
        g_current = nullptr;
    // The run's folder and every working copy in it go with the store; failures are ignored.
    std::error_code error;
    fs::remove_all(m_runTempDir, error);
}

std::unique_ptr<TDataStore> TDataStore::ForRunningProgram()
{
    std::error_code error;
    const auto program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw EInOutError("Cannot find the program's folder (" + error.message() + ")");
    const std::string programDir = program.parent_path().string();
    const std::string shared = RecordedDataFolder(MachineRecordFolder(), programDir);
    // umask(0) is the only way to read the mask, so it is set back at once without its group bits:
    // a mask of 027 becomes 007.
    if (!shared.empty()) {
        // Every login of the shop's group writes the shared files, appends included.
        const mode_t mask = ::umask(0);
        ::umask(mask & ~S_IRWXG);
    }
    // An empty shared folder leaves the constructor to use the program's own "dynamic/".
    return std::make_unique<TDataStore>(programDir, std::string(), shared);
}

TDataStore& TDataStore::Current()
{
    // Every free function below goes through here, so each of them throws this too when no store
    // is installed.
    if (!g_current)
        throw std::logic_error("No data store is installed");
    return *g_current;
}

void TDataStore::SetCurrent(TDataStore* store)
{
    // The store is not owned here; the caller keeps it alive while it is current.
    g_current = store;
}

std::string TDataStore::GenerateUnusedTempDir() const
{
    return MakeUnusedFolder(m_tempFolder, TempIdentifier);
}

// "DAT" gives "DAT.dynamic". A name ending in "2.dynamic" in any letter case, such as
// "DAT2.DYNAMIC", goes to the run's temporary folder. Every other name goes to the data folder.
std::string TDataStore::DynCompat(const std::string& name) const
{
    std::string fileName = FileNamePart(name);
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || dot + 1 == fileName.size())
        fileName += ".dynamic";

    // A working copy: "2.dynamic" in any letter case, its first occurrence ending the name.
    static const std::string kWorkingCopy = "2.dynamic";
    const auto found = ToLower(fileName).find(kWorkingCopy);
    const bool workingCopy = found != std::string::npos && found + kWorkingCopy.size() == fileName.size();

    const std::string folder = workingCopy ? m_runTempDir : DynamicDir();
    std::error_code error;
    // The folder is made on each call. A failure is ignored here and shows when the file is
    // opened.
    fs::create_directories(folder, error);
    return folder + fileName;
}

std::string TDataStore::StatCompat(const std::string& name) const
{
    const std::string folder = StaticDir();
    std::error_code error;
    fs::create_directories(folder, error);
    // Unlike DynCompat, no extension is added.
    return folder + FileNamePart(name);
}

void TDataStore::LogicalCopyFile(const std::string& from, const std::string& to) const
{
    const std::string source = DynCompat(from);
    const std::string target = DynCompat(to);
    TFileChannel reader;
    // A missing source removes the target, so the copy mirrors the source's absence too.
    if (!reader.OpenReadIfExists(source)) {
        std::error_code error;
        fs::remove(target, error);
        return;
    }
    TFileChannel writer;
    writer.OpenRewrite(target);
    std::vector<char> chunk(64 * 1024);
    while (!reader.Eof()) {
        // Each chunk is the smaller of 64 KiB and what remains: a 100000-byte file goes as 65536,
        // then 34464.
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(chunk.size(), reader.FileSize() - reader.Position()));
        reader.Read(chunk.data(), count);
        writer.Write(chunk.data(), count);
    }
    reader.Close();
    writer.Close();
}

std::string DynCompat(const std::string& name)
{
    return TDataStore::Current().DynCompat(name);
}

std::string StatCompat(const std::string& name)
{
    return TDataStore::Current().StatCompat(name);
}

void LogicalCopyFile(const std::string& from, const std::string& to)
{
    TDataStore::Current().LogicalCopyFile(from, to);
}

std::string DynamicDir()
{
    return TDataStore::Current().DynamicDir();
}

std::string StaticDir()
{
    return TDataStore::Current().StaticDir();
}

std::string SubRoutineDir()
{
    return TDataStore::Current().SubRoutineDir();
}

void Touch(const std::string& path)
{
    std::string name;
    const TFolderHandle folder = TFolderHandle::ForFile(path, name);
    // O_CREAT without O_TRUNC: a file that already exists keeps its contents.
    const int fd = folder.Open(name, O_RDONLY | O_CREAT);
    if (fd < 0)
        throw EInOutError("Cannot create the file \"" + path + "\": " + EntryProblemText(errno));
    ::close(fd);
}

TMessageHook SetExistCompatHook(TMessageHook hook)
{
    // Returns the hook that was installed before, so a caller can put it back.
    return std::exchange(ExistCompatHook(), std::move(hook));
}

std::string ExistCompat(const std::string& path)
{
    std::error_code error;
    // Anything but a regular file, a folder included, counts as missing. The path is returned
    // either way, and without a hook nothing is said.
    if (!fs::is_regular_file(path, error) && ExistCompatHook())
        ExistCompatHook()("File: " + path + " does not exist.");
    return path;
}

} // namespace zentova
