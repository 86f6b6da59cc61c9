// Private-copy library loader over dlopen / dlsym and the code-load registry.
#include "common/dll.h"

#include "common/user_temp_folder.h"
#include "common/file_routines.h"

#include <QUuid>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <utility>
#include <vector>

namespace zentova {
namespace fs = std::filesystem;
namespace {

// Duplicates are kept, in registration order.
struct TCodeLoadEntry {
    std::string fileName;
    TCodeProducer producer;
};

// Process-wide state; every read and write of its fields happens under `lock`.
struct TDllRegistry {
    TDllRegistry();

    std::mutex lock;
    std::vector<TCodeLoadEntry> producers;
    // Empty means PrimaryRoot falls back to PerUserTempFolder.
    std::string primaryRoot;
    // Always ends with a separator; defaults to the program folder's temp subfolder.
    std::string fallbackRoot;
    // Empty means a missing entry point is reported on standard error.
    TMessageBoxHandler messageBox;
};

std::string ProgramFolder()
{
    std::error_code error;
    // On Linux, /proc/self/exe links to the running executable; if it cannot be read, the relative
    // "./" is used.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : WithSeparator(program.parent_path().string());
}

TDllRegistry::TDllRegistry()
{
    fallbackRoot = ProgramFolder() + "temp/";
}

TDllRegistry& Registry()
{
    // A function-local static is built once, on first use, and C++ makes that initialization
    // thread-safe.
    static TDllRegistry registry;
    return registry;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps negative char values out of tolower, where they would be
    // undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The root set by the program, else the per-user temporary folder; empty when there is none.
std::string PrimaryRoot()
{
    {
        // The lock is released before PerUserTempFolder runs, so no file-system work happens while
        // it is held.
        auto& registry = Registry();
        std::lock_guard guard(registry.lock);
        if (!registry.primaryRoot.empty())
            return registry.primaryRoot;
    }
    try {
        return PerUserTempFolder(ProgramFolder());
    } catch (const EInOutError&) {
        return {};
    }
}

// A private folder under `parent` (made private itself) named after a fresh identifier
// (hexadecimal digits only) that did not exist before; empty when it cannot be created. A copy
// that another account could replace between writing and loading would run its code here.
std::string MakeFreshFolder(const std::string& parent)
{
    // An empty parent, or one that MakePrivateFolder rejects, gives an empty result, which callers
    // treat as failure.
    if (parent.empty() || !MakePrivateFolder(parent))
        return {};
    try {
        return MakeUnusedFolder(parent, [] { return QUuid::createUuid().toString(QUuid::Id128).toUpper().toStdString(); });
    } catch (const EInOutError&) {
        return {};
    }
}

} // namespace

void AddCodeLoad(const std::string& fileName, TCodeProducer producer)
{
    auto& registry = Registry();
    std::lock_guard guard(registry.lock);
    // Appended without checking for duplicates; CodeLoad takes the first match, so the earliest
    // registration wins.
    registry.producers.push_back({fileName, std::move(producer)});
}

bool CodeLoad(const std::string& targetPath)
{
    // Only the lowercased file-name part is compared: "/tmp/x/Foo.SO" matches a producer
    // registered as "foo.so".
    const std::string fileName = Lower(fs::path(targetPath).filename().string());
    TCodeProducer producer;
    {
        auto& registry = Registry();
        std::lock_guard guard(registry.lock);
        for (const auto& entry : registry.producers) {
            if (Lower(entry.fileName) == fileName) {
                // The producer is copied out so it runs after the lock is released; it may call
                // registry functions itself without deadlocking.
                producer = entry.producer;
                break;
            }
        }
    }
    if (!producer)
        return false;
    producer(targetPath);
    return true;
}

std::string CodeLoadCompat(const std::string& name, TCodeLoadPlace place)
{
    std::string path = name;
    if (place == TCodeLoadPlace::NewTempFolder) {
        const std::string folder = MakeFreshFolder(PrimaryRoot());
        if (folder.empty())
            throw EInOutError(kTempFolderFailure);
        // The fresh folder is created directly under the primary root, without the DLLData
        // subfolder that TDll uses.
        path = folder + fs::path(name).filename().string();
    }
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    // Errors from here and from the copy below go into `error` and are not reported; the path is
    // returned either way.
    if (!parent.empty())
        fs::create_directories(parent, error);
    // When path equals name and no producer exists, the file is used where it already is.
    if (!CodeLoad(path) && path != name)
        fs::copy_file(name, path, fs::copy_options::overwrite_existing, error);
    return path;
}

void SetDllTempRoots(const std::string& primary, const std::string& fallback)
{
    auto& registry = Registry();
    std::lock_guard guard(registry.lock);
    // An empty primary clears the setting, so PrimaryRoot goes back to PerUserTempFolder.
    registry.primaryRoot = primary.empty() ? std::string() : WithSeparator(primary);
    registry.fallbackRoot = fallback.empty() ? ProgramFolder() + "temp/" : WithSeparator(fallback);
}

void SetDllMessageBoxHandler(TMessageBoxHandler handler)
{
    auto& registry = Registry();
    std::lock_guard guard(registry.lock);
    registry.messageBox = std::move(handler);
}

TDll::TDll(const std::string& path)
{
    // Example: "plugins/calc.dll" becomes "plugins/calc.so"; a name without an extension gets
    // ".so" appended.
    const std::string source = fs::path(path).replace_extension(".so").string();
    std::string fallback;
    {
        auto& registry = Registry();
        std::lock_guard guard(registry.lock);
        // Only a copy is taken under the lock, which is released before PrimaryRoot locks it
        // again; std::mutex is not recursive.
        fallback = registry.fallbackRoot;
    }
    // The fallback root is tried only when the primary returns false. A copy failure or a missing
    // file throws instead and ends construction. m_failure holds the last dlopen reason and stays
    // empty if dlopen was never reached.
    if (TryLoadUnder(PrimaryRoot(), source) || TryLoadUnder(fallback, source))
        return;
    throw EDllError("TDll Error: Failed to load: " + source + ". OS says: " + m_failure);
}

bool TDll::TryLoadUnder(const std::string& root, const std::string& source)
{
    // An empty root stays empty, so MakeFreshFolder refuses it; otherwise the copy goes into a
    // fresh folder inside root's DLLData.
    const std::string folder = MakeFreshFolder(root.empty() ? root : root + "DLLData");
    if (folder.empty())
        return false;
    const std::string target = folder + fs::path(source).filename().string();
    // Removes the fresh folder on each failure path, because m_copied is still false there and the
    // destructor does not run when the constructor throws.
    auto forgetFolder = [&folder] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    };
    // A registered producer writes the file in place of copying it.
    if (!CodeLoad(target)) {
        std::error_code error;
        if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error)) {
            forgetFolder();
            throw EDllError("Failed to copy from " + source + " to " + target + ".");
        }
    }
    // Checked again because a producer may have written nothing at the target.
    if (!fs::exists(target)) {
        forgetFolder();
        throw EDllError("File " + target + " does not exist!");
    }
    // RTLD_NOW resolves all undefined symbols at load time, so missing dependencies fail here;
    // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded later.
    m_handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // Keep the loader's reason for the caller's message before the folder goes.
        const char* reason = dlerror();
        m_failure = reason ? reason : "unknown error";
        forgetFolder();
        return false;
    }
    m_path = target;
    m_folder = folder;
    // Set only after a successful load; it tells the destructor to delete the folder.
    m_copied = true;
    return true;
}

TDll::~TDll()
{
    // The library is unloaded before its file is deleted.
    if (m_handle)
        dlclose(m_handle);
    if (m_copied) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

void* TDll::AssignProcAddress(const std::string& name)
{
    // Clears any pending loader error before the lookup.
    dlerror();
    void* address = m_handle ? dlsym(m_handle, name.c_str()) : nullptr;
    if (!address) {
        TMessageBoxHandler handler;
        {
            auto& registry = Registry();
            std::lock_guard guard(registry.lock);
            // The handler is copied under the lock and called after the lock is released.
            handler = registry.messageBox;
        }
        if (handler)
            handler(name, "assign failed");
        else
            std::cerr << "assign failed: " << name << '\n';
    }
    return address;
}

} // namespace zentova
