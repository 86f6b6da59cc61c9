// A private data folder installed as the program's data store for one test, and a builder of
// little-endian bytes for hand-made file contents.
#pragma once

#include "../store/scratch_folder.h"
#include "store/data_store.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zentova::testing {

// Installs its data store as the current one for its lifetime and clears it on destruction;
// copying is deleted so that a second destructor cannot clear the current store while this one is
// still in use.
class TSalesStore {
public:
    TSalesStore() { TDataStore::SetCurrent(&m_store); }
    ~TSalesStore() { TDataStore::SetCurrent(nullptr); }
    TSalesStore(const TSalesStore&) = delete;
    TSalesStore& operator=(const TSalesStore&) = delete;

    // Every helper goes through Path, so each file code maps to one file inside the scratch
    // folder.
    std::string Path(const std::string& code) const { return m_store.DynCompat(code); }
    bool Exists(const std::string& code) const { return std::filesystem::exists(Path(code)); }
    void Put(const std::string& code, const std::string& bytes) const { WriteFileBytes(Path(code), bytes); }
    std::string Get(const std::string& code) const { return ReadFileBytes(Path(code)); }

private:
    // Declared before m_store because members are built in declaration order, and m_store's
    // initialiser reads m_folder.Path().
    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
};

// Bytes as a file holds them.
class TBytes {
public:
    // Each number is written low byte first in the given width, e.g. U16(0x1234) appends 0x34 then
    // 0x12.
    TBytes& U8(std::uint8_t value) { return Number(value, 1); }
    TBytes& U16(std::uint16_t value) { return Number(value, 2); }
    TBytes& U32(std::uint32_t value) { return Number(value, 4); }
    // The double's bits are copied into a 64-bit integer with memcpy and written as eight bytes,
    // low byte first.
    TBytes& F64(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return Number(bits, 8);
    }
    // The length prefix is cast to one byte (two for Str2), so a longer text gets its size modulo
    // 256 (or 65536) in the prefix while Raw still appends every byte.
    TBytes& Str1(const std::string& text) { return U8(static_cast<std::uint8_t>(text.size())).Raw(text); }
    TBytes& Str2(const std::string& text) { return U16(static_cast<std::uint16_t>(text.size())).Raw(text); }
    TBytes& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    const std::string& Str() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    TBytes& Number(std::uint64_t value, int width)
    {
        // Shifting by 8 * i and casting to char keeps byte i of the value; bits above the width
        // are dropped.
        for (int i = 0; i < width; ++i)
            m_bytes += static_cast<char>(value >> (8 * i));
        return *this;
    }

    std::string m_bytes;
};

// The numbers of transactions (or anything numbered), in order.
template <class TList>
std::vector<std::uint32_t> Numbers(const TList& list)
{
    // Collects the number field of each record in iteration order, so any list whose elements have
    // a number member works.
    std::vector<std::uint32_t> numbers;
    for (const auto& record : list)
        numbers.push_back(record.number);
    return numbers;
}

} // namespace zentova::testing
