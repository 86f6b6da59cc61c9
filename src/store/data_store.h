// Where the data lives: the program folder and the folders beside it, the run's temporary folder,
// and how a data-file code becomes a path. Reading and writing files is the file channel's job.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zentova {

// The folders of one program installation and of one run. Every folder path ends with "/".
class TDataStore {
public:
    // The folders of a program that lives in `programDir`. The run's temporary folder is made at
    // once under the per-user folder in `tempBase` (empty: $TMPDIR, else the system's temporary
    // folder); EInOutError "Failed to allocate tempory directory. :/" when that is impossible.
    // `dataDir` is the data folder when it does not lie beside the program (empty: "dynamic/" in
    // the program folder).
    explicit TDataStore(const std::string& programDir, const std::string& tempBase = {},
                        const std::string& dataDir = {});
    // The run's end: its temporary folder goes with everything in it.
    ~TDataStore();
    TDataStore(const TDataStore&) = delete;
    TDataStore& operator=(const TDataStore&) = delete;

    // The folders of the running program, found from the location of its executable. An
    // installation shared by the machine's logins keeps its data in the folder its record names;
    // files made there are then writable by the whole group that shares it.
    static std::unique_ptr<TDataStore> ForRunningProgram();

    // The store behind the free functions below; the shell installs the program's store at
    // start-up. A store that ends uninstalls itself.
    static TDataStore& Current();
    static void SetCurrent(TDataStore* store);

    const std::string& ProgramDir() const { return m_programDir; }
    const std::string& DynamicDir() const { return m_dynamicDir; }
    std::string StaticDir() const { return m_programDir + "static/"; }
    std::string SubRoutineDir() const { return m_programDir + "subroutines/"; }
    // The per-user base: system temporary path + "ZENTOVACC" + user name (letters and digits).
    const std::string& TempFolder() const { return m_tempFolder; }
    // This run's own temporary folder: working copies and scratch files.
    const std::string& RunTempDir() const { return m_runTempDir; }

    // A new, empty folder under TempFolder named by 32 hexadecimal digits: the current local
    // date-time followed by random bytes.
    std::string GenerateUnusedTempDir() const;

    // The path of a data file from its code ("CFG") or name ("report.xls"): working copies
    // ("CFG2") go to the run's temporary folder, everything else to DynamicDir. Any folder part
    // of the name is ignored. The folder of the result is created; the file need not exist.
    std::string DynCompat(const std::string& name) const;
    // StaticDir + the file-name part of `name`; the folder is created.
    std::string StatCompat(const std::string& name) const;
    // Replaces the file of code `to` with a copy of the file of code `from`; a missing `from`
    // leaves `to` absent. The replacement is atomic, so `to` is never lost half-way.
    void LogicalCopyFile(const std::string& from, const std::string& to) const;

private:
    std::string m_programDir;
    std::string m_dynamicDir;
    std::string m_tempFolder;
    std::string m_runTempDir;
};

// The same operations on TDataStore::Current().
std::string DynCompat(const std::string& name);
std::string StatCompat(const std::string& name);
void LogicalCopyFile(const std::string& from, const std::string& to);
std::string DynamicDir();
std::string StaticDir();
std::string SubRoutineDir();

// Creates an empty file at `path` if none exists; an existing file is left as it is. Anything at
// that name but an ordinary file (a link above all) raises EInOutError and is never followed.
void Touch(const std::string& path);

// Shows a message to the user: a message box without a title of its own. The shell installs the
// real one; until then messages go nowhere.
using TMessageHook = std::function<void(const std::string& text)>;
// Installs the hook ExistCompat uses and returns the one it replaces.
TMessageHook SetExistCompatHook(TMessageHook hook);

// Returns `path`; when no file exists there the user is first told
// "File: " + path + " does not exist.".
std::string ExistCompat(const std::string& path);

} // namespace zentova
