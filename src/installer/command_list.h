// Command lists of an installation package: a count and 770-byte records of programs to run and
// library functions to call before and after the files are copied. Only the format lives here;
// running them is in command_runner.h.
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentova {

// A command list or package description that cannot be read.
ZENTOVA_EXCEPTION(EPackageError, Exception);

inline constexpr int kCommandRecordSize = 770;

enum class TCommandKind : uint8_t {
    RunProgram = 0,         // start a program and wait for it
    CallLibrary = 1,        // call a library function; the callee removes the arguments
    CallLibraryCaller = 2,  // call a library function; the caller removes the arguments
};

// One record. Every text is a short string of 256 bytes (length byte + up to 255 characters).
struct TCommandRecord {
    std::string file;        // program or library; a bare name is taken from the installer's folder
    std::string parameters;  // kind 0: parameters; kinds 1 and 2: the function's name
    std::string workFolder;  // kind 0: working folder, empty = the program's folder
    bool shown = false;      // kind 0: shown (true) or hidden
    TCommandKind kind = TCommandKind::RunProgram;
};

class TCommandList {
public:
    // Replaces the list with the one in `bytes` (count, then the records). A list cut short, a
    // negative count or an unknown kind raises EPackageError naming `source`.
    void LoadFromStream(std::string_view bytes, const std::string& source);
    int Count() const { return static_cast<int>(m_records.size()); }
    TCommandRecord Get(int index) const { return m_records.at(static_cast<size_t>(index)); }
    void Add(const TCommandRecord& record) { m_records.push_back(record); }
    void Clear() { m_records.clear(); }
    // The list's bytes, as LoadFromStream reads them. A text longer than 255 bytes raises
    // EPackageError.
    std::string Image() const;

private:
    std::vector<TCommandRecord> m_records;
};

} // namespace zentova
