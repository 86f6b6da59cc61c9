// Running command lists through posix_spawn and the project's library loader.
#include "installer/command_runner.h"

#include "common/dll.h"
#include "common/run_program.h"
#include "common/install_record.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

namespace zentova {
namespace fs = std::filesystem;
namespace {

std::string Lowered(std::string text)
{
    // Each char is cast to unsigned char before tolower, because passing a negative char value to
    // tolower is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// True when `path` is `folder` itself or lies below it, both taken lexically after the links of
// their existing parts are resolved.
bool LiesInside(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error).lexically_normal();
    const fs::path root = fs::weakly_canonical(folder, error).lexically_normal();
    // The loop walks the root's parts one by one and requires each to match the path's part at the
    // same place. It stops at the empty last part that a trailing "/" gives the root.
    auto r = root.begin();
    auto p = resolved.begin();
    for (; r != root.end() && !r->empty(); ++r, ++p)
        if (p == resolved.end() || *p != *r)
            return false;
    return p != resolved.end();
}

void CallLibraryFunction(TDll& library, const TCommandRecord& command, const std::string& libraryName,
                         const TCommandContext& context)
{
    // The function name comes from the record's parameters field. A null result from dlsym means
    // the library has no such symbol.
    auto* function = reinterpret_cast<TSetupFunction*>(dlsym(library.Handle(), command.parameters.c_str()));
    if (!function)
        throw ECommandFailure(libraryName + " loaded. But failed to find " + command.parameters);
    // Copied into a string so that its length can be passed next to the pointer.
    const std::string product = kProductKeyText;
    try {
        // Both kinds are one calling convention on this platform; only the record tells them apart.
        function(context.destination.c_str(), static_cast<int32_t>(context.destination.size()), product.c_str(),
                 static_cast<int32_t>(product.size()), context.window, context.flag);
    } catch (const std::exception& error) {
        // The library's own words say why; the wizard shows them under the installer's message.
        throw ECommandFailure(command.parameters + " found. But exception detected during run.\n\n" + error.what());
    } catch (...) {
        // Exceptions that are not std::exception carry no text, so the message stops at the
        // installer's own words.
        throw ECommandFailure(command.parameters + " found. But exception detected during run.");
    }
}

} // namespace

std::string ReplaceInstallDir(const std::string& text, const std::string& folder)
{
    // The placeholder is lowercase and is searched for in a lowered copy. Lowering keeps every
    // byte in place, so a position found in the copy also marks the match in the original, and the
    // untouched text is taken from the original with its case intact. For example,
    // "%InstallDir%bin" with "/opt/z/" gives "/opt/z/bin".
    static const std::string placeholder = "%installdir%";
    const std::string lowered = Lowered(text);
    std::string result;
    size_t from = 0;
    // The search resumes after the placeholder in the original text, so a folder that itself
    // contains the placeholder is never replaced again.
    for (size_t at; (at = lowered.find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
        result += text.substr(from, at - from) + folder;
    return result + text.substr(from);
}

std::vector<std::string> SplitParameters(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    bool started = false;
    // Traced examples: `run "my file" ""` splits into run, my file and an empty argument, and
    // `"a""b"` gives a"b.
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '"') {
            // A doubled quote stands for one quote only inside quotes. Outside quotes, the second
            // quote of "" opens and closes a group.
            if (inQuotes && k + 1 < text.size() && text[k + 1] == '"') {
                current += '"';
                ++k;
            } else
                inQuotes = !inQuotes;
            started = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            // The started flag lets an empty quoted argument through, while a run of several
            // spaces adds no arguments.
            if (started)
                arguments.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments.push_back(current);
    return arguments;
}

std::string ResolveCommandFile(const std::string& file, const TCommandContext& context)
{
    std::string name = ReplaceInstallDir(file, context.destination);
    // Backslashes are turned into "/", so a record written with "\\" separators is checked like
    // any other path.
    std::replace(name.begin(), name.end(), '\\', '/');
    // A bare name has no "/" and is not ".", ".." or empty. It is appended to installerFolder,
    // which ends with "/", so "setup.so" becomes installerFolder + "setup.so".
    if (name.find('/') == std::string::npos && name != "." && name != ".." && !name.empty())
        return context.installerFolder + name;
    // Every other name must be absolute and must pass LiesInside against the destination. A
    // relative path with a folder part is refused.
    if (!fs::path(name).is_absolute() || !LiesInside(name, context.destination))
        throw ECommandFailure("Refused to run " + file + ": it lies outside the installation folder.");
    return fs::path(name).lexically_normal().string();
}

void RunCommandList(const TCommandList& list, const TCommandContext& context)
{
    // Does nothing when no progress callback is set.
    const auto report = [&](int percent) {
        if (context.progress)
            context.progress(percent);
    };
    report(0);
    // Keyed by the resolved path, so each library is loaded once however many records name it, and
    // it stays loaded until the list ends.
    std::map<std::string, std::unique_ptr<TDll>> libraries;
    const int count = list.Count();
    for (int index = 0; index < count; ++index) {
        const TCommandRecord command = list.Get(index);
        if (command.kind == TCommandKind::RunProgram) {
            const std::string program = ResolveCommandFile(command.file, context);
            // Files unpacked beside the installer carry no permissions of their own.
            if (program.rfind(context.installerFolder, 0) == 0)
                ::chmod(program.c_str(), 0700);
            // When the working folder is empty, the program's own folder is used. Otherwise the
            // placeholder is replaced in the recorded folder.
            const std::string work = command.workFolder.empty()
                                         ? fs::path(program).parent_path().string()
                                         : ReplaceInstallDir(command.workFolder, context.destination);
            try {
                // A program to run hidden gets no window on screen: its windows go to the
                // offscreen platform.
                const std::vector<std::string> hidden{"QT_QPA_PLATFORM=offscreen"};
                // A shown program gets no extra environment. A hidden one gets the offscreen
                // setting.
                RunProgramAndWait(program, SplitParameters(ReplaceInstallDir(command.parameters, context.destination)),
                                  work, command.shown ? std::vector<std::string>{} : hidden);
            } catch (const EInOutError&) {
                // Only EInOutError is turned into the user's message. Any other exception passes
                // through unchanged.
                throw ECommandFailure("Failed to run " + command.file);
            }
        } else if (!context.upgrading) {
            const std::string path = ResolveCommandFile(command.file, context);
            // operator[] inserts an empty pointer for a new path, and the code that follows fills
            // it.
            auto& library = libraries[path];
            if (!library) {
                try {
                    library = std::make_unique<TDll>(path);
                } catch (const EDllError&) {
                    // The empty entry is removed before throwing, so the map never keeps a path
                    // without a loaded library.
                    libraries.erase(path);
                    throw ECommandFailure("Failed to load " + command.file);
                }
            }
            CallLibraryFunction(*library, command, command.file, context);
        }
        // Reported after each command. With 3 commands the reports are 0, then 0, 33 and 67, then
        // 100. An empty list skips the loop, so it never divides by zero.
        report(static_cast<int>(std::lround(100.0 * index / count)));
    }
    // The loaded libraries are destroyed before the final report of 100.
    libraries.clear();
    report(100);
}

} // namespace zentova
