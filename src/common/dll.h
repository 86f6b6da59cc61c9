// Loading shared libraries from private copies and binding their entry points by name, with the
// process-wide registry of producers that write a library file on demand. No library is loaded
// in place: each TDll works on its own copy so that a running program never locks the original.
#pragma once

#include "common/exception.h"

#include <functional>
#include <string>

namespace zentova {

// A library that cannot be copied or loaded.
ZENTOVA_EXCEPTION(EDllError, Exception);

// Writes the library file that it was registered for at the path it is given.
using TCodeProducer = std::function<void(const std::string& targetPath)>;

// Registers a producer for a library file name (compared without regard to case).
void AddCodeLoad(const std::string& fileName, TCodeProducer producer);
// When a producer is registered for the file-name part of `targetPath`, lets it write the file
// there and returns true.
bool CodeLoad(const std::string& targetPath);

enum class TCodeLoadPlace { NewTempFolder, AsGiven };
// Makes a library file available and returns its path: `name` itself (AsGiven) or the file name
// inside a new temporary folder. A registered producer writes the file; otherwise the existing
// file `name` is copied there.
std::string CodeLoadCompat(const std::string& name, TCodeLoadPlace place);

// The folders under which private copies are made: the per-user temporary folder and the one
// used when loading from there fails. Both end with a separator. The defaults (also set by an
// empty text) are the per-user temporary folder (PerUserTempFolder) and the program folder's
// "temp" subfolder. The copies go into a fresh folder (mode 0700) inside "DLLData" under the
// root; a "DLLData" that is a link, or that belongs to another user, is not used.
void SetDllTempRoots(const std::string& primary, const std::string& fallback);

// Called when a bound name is missing from a library: text = the name, caption "assign failed".
// The default writes to standard error; the program connects its message box.
using TMessageBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;
void SetDllMessageBoxHandler(TMessageBoxHandler handler);

class TDll {
public:
    // Loads a private copy of the library at `path` (its extension becomes ".so").
    explicit TDll(const std::string& path);
    TDll(const TDll&) = delete;
    TDll& operator=(const TDll&) = delete;
    // Unloads the library and deletes the private folder of the copy.
    virtual ~TDll();

    // Binds `variable` to the entry point `name`; a missing name is reported and leaves it null.
    template <typename Function>
    void AssignProc(Function*& variable, const std::string& name)
    {
        variable = reinterpret_cast<Function*>(AssignProcAddress(name));
    }
    void* AssignProcAddress(const std::string& name);

    const std::string& Path() const { return m_path; }
    void* Handle() const { return m_handle; }
    bool Copied() const { return m_copied; }

private:
    bool TryLoadUnder(const std::string& root, const std::string& source);

    std::string m_path;
    std::string m_folder; // private folder holding the copy
    void* m_handle = nullptr;
    bool m_copied = false;
    std::string m_failure; // the loader's reason for the last failed load
};

} // namespace zentova
