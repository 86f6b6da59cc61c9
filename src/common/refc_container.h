// Reader of ".refc" containers: a directory of named entries, each a scrambled image.
// File layout (integers 32-bit little-endian): entry count N, N directory entries of 272 bytes
// (name length, 255 name bytes, image start in the data area, unused, image size, unused),
// then the data area.
#pragma once

#include "common/alignment_key.h"
#include "common/bounds_stream.h"
#include "common/encrypted_stream.h"
#include "common/exception.h"

#include <memory>
#include <string>
#include <vector>

namespace zentova {

// Container errors: an unknown entry, a damaged directory or an entry outside the file.
ZENTOVA_EXCEPTION(EREFCError, Exception);

inline constexpr int kREFCEntrySize = 272;

struct TREFCEntry {
    std::string name; // separators turned into '\'
    int64_t start = 0; // from the start of the data area
    int64_t size = 0;  // of the scrambled image
};

class TREFC {
public:
    // Opens the container file (".refc" is added when the name has no extension) and reads its
    // directory. Raises EFOpenError when the file cannot be opened and EREFCError naming the
    // container when its directory is cut short.
    TREFC(const std::string& path, TProgressMethod progress, const TAlignmentKey& key);
    // The same over a stream that holds a container (the name is used in messages).
    TREFC(std::unique_ptr<TStream> stream, const std::string& name, TProgressMethod progress, const TAlignmentKey& key);
    ~TREFC();
    TREFC(const TREFC&) = delete;
    TREFC& operator=(const TREFC&) = delete;

    // The entry's plain content, read-only at position 0. The stream stays owned by the
    // container and lives until the next PrepareFile, ClearBuffers or the container's end.
    TEncryptedStream& PrepareFile(const std::string& name);
    // The prepared stream rewound to 0, or none.
    TEncryptedStream* GetCurrentData();
    void ClearBuffers();

    // Leading '.', '/' and '\' of the name are skipped; letter case and the kind of separator do
    // not matter. Raises EREFCError "Invalid Filename: '<name>'" when no entry matches.
    int GetPositionInFAT(const std::string& name) const;

    // The whole plain content of an entry.
    std::string ReadEntry(const std::string& name);

    int Count() const { return static_cast<int>(m_entries.size()); }
    const TREFCEntry& Entry(int index) const { return m_entries.at(static_cast<size_t>(index)); }
    const std::string& FileName() const { return m_name; }

private:
    void ReadDirectory();

    std::string m_name;
    std::unique_ptr<TStream> m_file;
    int64_t m_fileSize = 0;
    TAlignmentKey m_key;
    TProgressMethod m_progress;
    std::vector<TREFCEntry> m_entries;
    std::unique_ptr<TBoundsStream> m_window;
    std::unique_ptr<TEncryptedStream> m_prepared;
};

} // namespace zentova
