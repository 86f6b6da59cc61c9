// zpack: the writer side of containers and the LZHUF codec, for the build and for packaging.
#include "common/builtin_keys.h"
#include "common/lzhuf.h"
#include "common/refc_container.h"
#include "common/refc_paths.h"
#include "common/refc_writer.h"
#include "common/stream.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace zentova;
namespace fs = std::filesystem;

constexpr const char* kHelp = R"(Usage: zpack COMMAND [OPTIONS] ARGUMENTS

Packs and unpacks Zentova's ".refc" containers and compresses files with LZHUF.

Commands:
  create [-k KEY] CONTAINER PATH...
      Create CONTAINER from files. A file becomes an entry named after the file; a
      folder adds every file under it, named by its path inside the folder with "\"
      between folder names. Entries keep the order given; a folder's files are sorted.
  list [-k KEY] CONTAINER
      Print every entry's name and plain size in bytes, one per line, tab-separated.
  extract [-k KEY] [-o FOLDER] CONTAINER [ENTRY...]
      Write the named entries (all when none are named) into FOLDER (default: the
      current folder), making sub-folders for the "\" in their names. Entries whose
      names would lead out of FOLDER are refused.
  compress INPUT OUTPUT
      LZHUF-compress INPUT: the coded bits, then the input's length as 4 bytes.
  decompress INPUT OUTPUT
      Restore a file made by compress.

Options:
  -k, --key KEY      The key of the container:
                       container  the installer's container and container paths (default)
                       package    the package data container
                       resource   the point-of-sale program's picture containers
                     The values are those of "zentova.keys" beside zpack when that file
                     exists, else the built-in values; every program of an installation
                     must use the same.
  -o, --output DIR   Folder for extract.
  -h, --help         Show this text.

Exit status: 0 on success, 1 on an error, 2 on a wrong command line.
)";

// Marks mistakes in the command line itself, such as a missing option value, an unknown command or
// key, or a wrong argument count. main catches it apart from other exceptions, so it exits with 2
// and prints the help hint instead of exiting with 1.
struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs only for create, list and extract, before any file is opened. A wrong -k value therefore
// ends with exit status 2 without touching the container.
TAlignmentKey KeyNamed(const std::string& name)
{
    if (name == "container")
        return ContainerKey();
    if (name == "package")
        return PackageKey();
    if (name == "resource")
        return ResourceKey();
    throw TUsageError("unknown key \"" + name + "\" (container, package or resource)");
}

// The defaults hold when the options are absent: the container key and the current folder for
// extract.
struct TCommandLine {
    std::string command;
    std::string key = "container";
    std::string output = ".";
    std::vector<std::string> arguments;
};

// Options may stand anywhere. The first other word is the command and the rest are its arguments,
// so "zpack list -k package a.refc" gives command list, key package and arguments {a.refc}. A
// repeated option keeps its last value. -h returns at once, even after an unknown command.
TCommandLine Parse(int argc, char** argv)
{
    TCommandLine line;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "-h" || argument == "--help") {
            line.command = "help";
            return line;
        }
        if (argument == "-k" || argument == "--key" || argument == "-o" || argument == "--output") {
            if (k + 1 >= argc)
                throw TUsageError(argument + " needs a value");
            (argument == "-k" || argument == "--key" ? line.key : line.output) = argv[++k];
        } else if (line.command.empty())
            line.command = argument;
        else
            line.arguments.push_back(argument);
    }
    if (line.command.empty())
        throw TUsageError("no command given");
    return line;
}

// Both bounds are inclusive; SIZE_MAX stands for no upper limit.
void Need(const TCommandLine& line, size_t least, size_t most)
{
    if (line.arguments.size() < least || line.arguments.size() > most)
        throw TUsageError("wrong number of arguments for " + line.command);
}

// A folder contributes only its regular files, sorted by full path so the entry order is the same
// on every run. A file outside a folder keeps just its file name, dropping its folder part.
void AddPath(TREFCWriter& writer, const fs::path& path)
{
    if (fs::is_directory(path)) {
        std::vector<fs::path> files;
        for (const auto& item : fs::recursive_directory_iterator(path))
            if (item.is_regular_file())
                files.push_back(item.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // generic_string uses '/' on every platform, so the replace below yields "\"
            // everywhere. For example, pics/a/b.png added as folder pics becomes entry "a\b.png".
            std::string name = fs::relative(file, path).generic_string();
            std::replace(name.begin(), name.end(), '/', '\\');
            writer.Add(name, ReadFileBytes(file.string()));
        }
    } else
        writer.Add(path.filename().string(), ReadFileBytes(path.string()));
}

int Run(const TCommandLine& line)
{
    if (line.command == "help") {
        std::cout << kHelp;
        return 0;
    }
    if (line.command == "create") {
        // The first argument names the container and each further argument is a file or folder to
        // add.
        Need(line, 2, SIZE_MAX);
        TREFCWriter writer(KeyNamed(line.key));
        for (size_t k = 1; k < line.arguments.size(); ++k)
            AddPath(writer, line.arguments[k]);
        // Written only after every path was added, so a failed read throws before anything is
        // saved.
        writer.Save(line.arguments[0]);
        std::cout << line.arguments[0] << ": " << writer.Count() << " entries\n";
        return 0;
    }
    if (line.command == "list") {
        Need(line, 1, 1);
        TREFC refc(line.arguments[0], nullptr, KeyNamed(line.key));
        for (int k = 0; k < refc.Count(); ++k)
            std::cout << refc.Entry(k).name << '\t' << refc.PrepareFile(refc.Entry(k).name).GetSize() << '\n';
        return 0;
    }
    if (line.command == "extract") {
        Need(line, 1, SIZE_MAX);
        TREFC refc(line.arguments[0], nullptr, KeyNamed(line.key));
        // Names are the arguments after the container; with none, every entry is extracted in
        // stored order.
        std::vector<std::string> names(line.arguments.begin() + 1, line.arguments.end());
        if (names.empty())
            for (int k = 0; k < refc.Count(); ++k)
                names.push_back(refc.Entry(k).name);
        for (const std::string& name : names) {
            // Looks the given name up and then uses the name as stored in the container, both for
            // the target path and for reading.
            const std::string& stored = refc.Entry(refc.GetPositionInFAT(name)).name;
            const fs::path target = EntryTargetPath(line.output, stored);
            // Creates the sub-folders that the "\" parts of the stored name produce under the
            // output folder.
            fs::create_directories(target.parent_path());
            WriteFileBytes(target.string(), refc.ReadEntry(stored));
            std::cout << target.string() << '\n';
        }
        return 0;
    }
    // Works on plain files only, and -k and -o are ignored here.
    if (line.command == "compress" || line.command == "decompress") {
        Need(line, 2, 2);
        const std::string input = ReadFileBytes(line.arguments[0]);
        // The whole input is read into memory and the whole result is written in one call.
        WriteFileBytes(line.arguments[1], line.command == "compress" ? LZHCompress(input) : LZHDecompress(input));
        return 0;
    }
    throw TUsageError("unknown command \"" + line.command + "\"");
}

} // namespace

int main(int argc, char** argv)
{
    // Any other std::exception, from file access or container reading for example, is reported by
    // DescribeException and gives exit status 1.
    try {
        return Run(Parse(argc, argv));
    } catch (const TUsageError& error) {
        std::cerr << "zpack: " << error.what() << "\nTry \"zpack --help\".\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "zpack: " << DescribeException(error) << '\n';
        return 1;
    }
}
