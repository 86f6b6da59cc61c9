// sfxpack: the writer side of the self-extracting file, for packaging the installer.
#include "common/stream.h"
#include "unpack/self_extracting_file.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace zentova;
namespace fs = std::filesystem;

// Printed on -h and after every command-line error.
constexpr const char* kHelp = R"(Usage: sfxpack [OPTIONS] EXTRACTOR OUTPUT PATH...

Writes OUTPUT: the program EXTRACTOR carrying the files PATH... When OUTPUT is run it checks
itself, unpacks the files into a new temporary folder, starts the program named by --run, waits
for it and removes the folder again.

A file is carried under its own name; a folder carries every file under it, named by its path
inside the folder with "\" between folder names.

Options:
  -c, --caption TEXT  Text shown above the progress bar (at most 255 characters).
  -r, --run NAME      The carried file to start after unpacking (its carried name).
  -p, --pass-path     Give the started program OUTPUT's full path as its only argument.
  -s, --store         Carry the files as they are instead of compressing them.
  -h, --help          Show this text.

Exit status: 0 on success, 1 on an error, 2 on a wrong command line.
)";

// A file is carried under its bare name, so two files with the same name from different folders
// are both carried with that name. A folder carries only its regular files, sorted by path so the
// order stays the same on every run; for a folder pkg, pkg/sub/x.dll is carried as "sub\x.dll".
void AddPath(std::vector<TCarriedFile>& files, const fs::path& path, TPackMethod method)
{
    if (!fs::is_directory(path)) {
        files.push_back({path.filename().string(), ReadFileBytes(path.string()), method});
        return;
    }
    std::vector<fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(path))
        if (item.is_regular_file())
            found.push_back(item.path());
    std::sort(found.begin(), found.end());
    for (const fs::path& file : found) {
        std::string name = file.lexically_relative(path).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        files.push_back({name, ReadFileBytes(file.string()), method});
    }
}

} // namespace

// Options may come anywhere among the paths; a repeated option keeps its last value.
int main(int argc, char** argv)
{
    TCarrierContents contents;
    TPackMethod method = TPackMethod::Compressed;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "-h" || argument == "--help") {
            std::cout << kHelp;
            return 0;
        } else if ((argument == "-c" || argument == "--caption") && hasValue) {
            contents.caption = argv[++i];
        } else if ((argument == "-r" || argument == "--run") && hasValue) {
            contents.mainFile = argv[++i];
        } else if (argument == "-p" || argument == "--pass-path") {
            contents.passOwnPath = TPassOwnPath::Yes;
        } else if (argument == "-s" || argument == "--store") {
            method = TPackMethod::Stored;
        } else if (!argument.empty() && argument[0] == '-') {
            std::cerr << "sfxpack: unknown option " << argument << "\n" << kHelp;
            return 2;
        } else {
            positional.push_back(argument);
        }
    }
    // Positional 0 is the extractor, 1 the output, and the rest are paths to carry.
    if (positional.size() < 3) {
        std::cerr << "sfxpack: an extractor, an output and at least one file are needed\n" << kHelp;
        return 2;
    }
    try {
        for (size_t i = 2; i < positional.size(); ++i)
            AddPath(contents.files, positional[i], method);
        // Exact match against the carried names; an empty --run skips the check.
        const bool carried = std::any_of(contents.files.begin(), contents.files.end(),
                                         [&](const TCarriedFile& file) { return file.name == contents.mainFile; });
        if (!contents.mainFile.empty() && !carried)
            throw EExtractError("--run names no carried file: " + contents.mainFile);
        WriteFileBytes(positional[1], BuildCarrier(ReadFileBytes(positional[0]), contents));
        // Adds the execute bits for owner, group and others and keeps the existing ones.
        fs::permissions(positional[1], fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
    } catch (const std::exception& error) {
        std::cerr << "sfxpack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
