// Container writer: directory entries and scrambled images laid end to end.
#include "common/refc_writer.h"

#include "common/bit_scrambler.h"
#include "common/refc_container.h"
#include "common/text_utils.h"
#include "common/stream.h"

#include <algorithm>
#include <cstdio>

namespace zentova {

namespace {

// Low byte first, matching the reader; only the low 32 bits of the value are kept.
void PutInt32(std::string& bytes, size_t at, int64_t value)
{
    const auto word = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<size_t>(k)] = static_cast<char>(word >> (8 * k));
}

} // namespace

void TREFCWriter::Add(const std::string& name, std::string content)
{
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    // find_first_of returning 0 means the name starts with '.' or '\' (a leading '/' has already
    // become '\'); the 255 limit matches the one-byte length field.
    if (stored.empty() || stored.size() > 255 || stored.find_first_of(".\\") == 0)
        throw EREFCError("Invalid Filename: '" + name + "'");
    // The letter-case-blind check matches the reader's lowered lookup, which would otherwise find
    // only the first of two such names.
    for (const TEntry& entry : m_entries)
        if (LowerCase(entry.name) == LowerCase(stored))
            throw EREFCError("Duplicate Filename: '" + name + "'");
    m_entries.push_back({stored, std::move(content)});
}

std::string TREFCWriter::Image() const
{
    // The directory is zero-filled up front, so the unused fields and name padding stay zero.
    const size_t dataArea = 4 + m_entries.size() * kREFCEntrySize;
    std::string bytes(dataArea, '\0');
    PutInt32(bytes, 0, static_cast<int64_t>(m_entries.size()));
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const TEntry& entry = m_entries[k];
        const std::string image = UnalignBits(entry.content, m_key);
        const size_t at = 4 + k * kREFCEntrySize;
        bytes[at] = static_cast<char>(entry.name.size());
        bytes.replace(at + 1, entry.name.size(), entry.name);
        // The start is the data area's length so far: 0 for the first entry, the first image's
        // size for the second.
        PutInt32(bytes, at + 256, static_cast<int64_t>(bytes.size() - dataArea));
        PutInt32(bytes, at + 264, static_cast<int64_t>(image.size()));
        // This keeps every start plus size within the signed 32-bit fields that the reader reads.
        if (bytes.size() - dataArea + image.size() > 0x7FFFFFFF)
            throw EREFCError("A container cannot hold more than 2147483647 bytes of data");
        bytes += image;
    }
    return bytes;
}

void TREFCWriter::Save(const std::string& path) const
{
    // The image is written to a ".part" file and then renamed, so a file at path is replaced only
    // by a complete container; if the rename fails, the partial file is deleted.
    const std::string temporary = path + ".part";
    WriteFileBytes(temporary, Image());
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw EFOpenError("Cannot create file \"" + path + "\".");
    }
}

} // namespace zentova
