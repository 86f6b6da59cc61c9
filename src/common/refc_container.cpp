// Container directory, entry lookup and the prepared entry's streams.
#include "common/refc_container.h"

#include "common/text_utils.h"

#include <algorithm>
#include <cmath>

namespace zentova {

namespace {

// Reads the four bytes low byte first as a signed 32-bit value, so a stored word of 0x80000000 or
// above comes back negative (FF FF FF FF gives -1); widening to 64 bits lets later sums such as 4
// + count * 272 be formed without overflow.
int64_t ReadInt32(const uint8_t* bytes)
{
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// Adds ".refc" only when no dot follows the last separator: "data/shop.refc" stays as it is, while
// "dir.v2/box" becomes "dir.v2/box.refc".
std::string WithDefaultExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? path : path + ".refc";
}

// Stored names and looked-up names both pass through here, so '\' is the only separator that name
// comparisons ever see.
std::string UnifySeparators(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

} // namespace

// The extended name is used both to open the file and in messages, so an error names the file that
// was actually opened.
TREFC::TREFC(const std::string& path, TProgressMethod progress, const TAlignmentKey& key)
    : TREFC(std::make_unique<TFileStream>(WithDefaultExtension(path), TFileMode::OpenRead), WithDefaultExtension(path),
            std::move(progress), key)
{
}

TREFC::TREFC(std::unique_ptr<TStream> stream, const std::string& name, TProgressMethod progress,
             const TAlignmentKey& key)
    : m_name(name), m_file(std::move(stream)), m_key(key), m_progress(std::move(progress))
{
    // The directory is read at construction, so a damaged container raises before any entry can be
    // asked for.
    ReadDirectory();
}

TREFC::~TREFC() = default;

void TREFC::ReadDirectory()
{
    m_fileSize = m_file->GetSize();
    uint8_t count[4];
    m_file->SetPosition(0);
    if (m_fileSize < 4 || m_file->Read(count, 4) != 4)
        throw EREFCError("Container '" + m_name + "' is damaged: it has no directory.");
    const int64_t entries = ReadInt32(count);
    // A negative count or a directory longer than the file is rejected before the buffer is sized
    // from the count: a 100-byte file claiming one entry needs 4 + 272 = 276 bytes and fails here.
    if (entries < 0 || 4 + entries * kREFCEntrySize > m_fileSize)
        throw EREFCError("Container '" + m_name + "' is damaged: its directory of " + std::to_string(entries) +
                         " entries is cut short.");
    std::vector<uint8_t> directory(static_cast<size_t>(entries * kREFCEntrySize));
    m_file->ReadBuffer(directory.data(), static_cast<int64_t>(directory.size()));
    m_entries.reserve(static_cast<size_t>(entries));
    for (int64_t k = 0; k < entries; ++k) {
        const uint8_t* raw = directory.data() + k * kREFCEntrySize;
        TREFCEntry entry;
        // The first byte gives the name length, at most 255, so the name never runs into the start
        // field at offset 256.
        entry.name = UnifySeparators(std::string(reinterpret_cast<const char*>(raw + 1), raw[0]));
        // Start lies at offset 256 and size at offset 264; the four bytes after each are not read.
        entry.start = ReadInt32(raw + 256);
        entry.size = ReadInt32(raw + 264);
        m_entries.push_back(std::move(entry));
    }
}

int TREFC::GetPositionInFAT(const std::string& name) const
{
    // "./Images/Logo.bmp" looks for "images\logo.bmp"; a name made only of '.', '/' and '\' leaves
    // nothing to look for and ends in the error.
    const size_t skip = name.find_first_not_of("./\\");
    const std::string wanted = skip == std::string::npos ? std::string() : LowerCase(UnifySeparators(name.substr(skip)));
    // The search is linear and the first entry whose lowered name matches wins.
    if (!wanted.empty())
        for (size_t k = 0; k < m_entries.size(); ++k)
            if (LowerCase(m_entries[k].name) == wanted)
                return static_cast<int>(k);
    throw EREFCError("Invalid Filename: '" + name + "'");
}

TEncryptedStream& TREFC::PrepareFile(const std::string& name)
{
    ClearBuffers();
    const TREFCEntry& entry = m_entries[static_cast<size_t>(GetPositionInFAT(name))];
    // The data area begins after the count and every directory entry; entry starts are measured
    // from there.
    const int64_t dataArea = 4 + static_cast<int64_t>(m_entries.size()) * kREFCEntrySize;
    // Bounds are checked when an entry is opened, not when the directory is read, so one bad entry
    // fails only when it is asked for.
    if (entry.start < 0 || entry.size < 0 || dataArea + entry.start + entry.size > m_fileSize)
        throw EREFCError("Container '" + m_name + "' is damaged: entry '" + entry.name +
                         "' lies outside the file.");
    // The window limits reads to this entry's bytes within the shared file stream, and the
    // encrypted stream reads through it, so the window must outlive it.
    m_window = std::make_unique<TBoundsStream>(*m_file, dataArea + entry.start, entry.size);
    m_prepared = std::make_unique<TEncryptedStream>(*m_window, TStreamAccess::ReadOnly, m_key);
    if (m_progress)
        m_prepared->SetOnProgress(m_progress, TProgressScale::OfStream);
    return *m_prepared;
}

TEncryptedStream* TREFC::GetCurrentData()
{
    if (m_prepared)
        m_prepared->SetPosition(0);
    return m_prepared.get();
}

void TREFC::ClearBuffers()
{
    // The encrypted stream goes before the window it reads through.
    m_prepared.reset();
    m_window.reset();
}

std::string TREFC::ReadEntry(const std::string& name)
{
    // This replaces whatever stream was prepared before.
    TEncryptedStream& stream = PrepareFile(name);
    return stream.ReadRest();
}

} // namespace zentova
