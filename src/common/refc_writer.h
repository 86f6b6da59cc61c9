// Writing ".refc" containers: used by the packing tool and the build, never by the programs.
#pragma once

#include "common/alignment_key.h"

#include <string>
#include <vector>

namespace zentova {

class TREFCWriter {
public:
    explicit TREFCWriter(const TAlignmentKey& key) : m_key(key) {}

    // Adds an entry. '/' in the name is stored as '\'. A name that the reader could not find
    // (empty, longer than 255 bytes, starting with '.', '/' or '\', or equal to an earlier name
    // apart from letter case) raises EREFCError.
    void Add(const std::string& name, std::string content);

    // The container's bytes: count, directory, then the entries' scrambled images in order.
    std::string Image() const;
    // Writes the container beside its final name and renames it into place.
    void Save(const std::string& path) const;

    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    struct TEntry {
        std::string name;
        std::string content;
    };
    TAlignmentKey m_key;
    std::vector<TEntry> m_entries;
};

} // namespace zentova
