// Built-in key values and the key file that may replace them.
#include "common/builtin_keys.h"

#include "common/text_utils.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zentova {

namespace {

// The one place where the system's key values live.
constexpr uint64_t kBuiltInContainerKey = 0x5A3C96E1B7D20F48ull;
constexpr TKeySalt kBuiltInDefaultSalt{0x6B, 0x1D, 0xE2, 0x47, 0x9A, 0x30, 0xC5, 0x7E};
constexpr uint64_t kBuiltInResourceKey = 0xC41F7A0D3E9B5628ull;
constexpr TKeySalt kBuiltInResourceSalt{0x3F, 0xA8, 0x51, 0xD6, 0x0C, 0x97, 0x6E, 0xB3};
constexpr const char* kBuiltInNetworkKeyBase = "Q7ZK2M9TRX";

// Spaces, tabs and carriage returns are cut, so a line ending in "\r\n" still parses. A blank line
// becomes empty.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool ParseHex64(std::string text, uint64_t& value)
{
    // An optional "0x" or "0X" prefix is allowed, and then exactly 16 hexadecimal digits. Fifteen
    // or seventeen digits are rejected. `value` is written while parsing, but ReadKeyFile throws
    // whenever this returns false.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    if (text.size() != 16)
        return false;
    value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}

bool ParseSalt(const std::string& text, TKeySalt& salt)
{
    uint64_t value = 0;
    if (!ParseHex64(text, value))
        return false;
    // The first two digits become salt[0], and so on in order. This mirrors SaltHex, which packs
    // salt[0] into the top byte. For example, "0102030405060708" gives salt bytes 1, 2, … 8.
    for (size_t k = 0; k < 8; ++k)
        salt[k] = static_cast<uint8_t>(value >> (8 * (7 - k)));
    return true;
}

bool ValidNetworkBase(const std::string& text)
{
    if (text.size() != 10)
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'Z'))
            return false;
    return true;
}

std::string Hex64(uint64_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The output always has 16 upper-case digits and no prefix, which ParseHex64 reads back.
    for (int shift = 60; shift >= 0; shift -= 4)
        text.push_back(digits[(value >> shift) & 0xF]);
    return text;
}

std::string SaltHex(const TKeySalt& salt)
{
    uint64_t value = 0;
    for (const uint8_t byte : salt)
        value = value << 8 | byte;
    return Hex64(value);
}

std::string ExecutableFolder()
{
    std::error_code error;
    // /proc/self/exe names the running program on Linux. When it cannot be read, the folder is
    // empty and KeyFilePath falls back to the bare file name.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

} // namespace

TKeySettings BuiltInKeySettings()
{
    return {kBuiltInContainerKey, kBuiltInDefaultSalt, kBuiltInResourceKey, kBuiltInResourceSalt,
            kBuiltInNetworkKeyBase};
}

TKeySettings ReadKeyFile(const std::string& path, const TKeySettings& defaults)
{
    std::ifstream file(path);
    if (!file)
        throw EKeyFileError("Cannot read the key file \"" + path + "\".");
    // Every name starts from the given defaults, so lines that are left out keep those values.
    // When a name repeats, the later line wins.
    TKeySettings settings = defaults;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        // A '#' anywhere cuts the rest of the line, including inside a value.
        const std::string content = Trim(line.substr(0, line.find('#')));
        if (content.empty())
            continue;
        const size_t equals = content.find('=');
        const std::string where = "Key file \"" + path + "\", line " + std::to_string(number) + ": ";
        if (equals == std::string::npos)
            throw EKeyFileError(where + "expected name = value.");
        const std::string name = Trim(content.substr(0, equals));
        const std::string value = Trim(content.substr(equals + 1));
        bool good = true;
        if (name == "container")
            good = ParseHex64(value, settings.containerKey);
        else if (name == "salt")
            good = ParseSalt(value, settings.defaultSalt);
        else if (name == "resource")
            good = ParseHex64(value, settings.resourceKey);
        else if (name == "resource-salt")
            good = ParseSalt(value, settings.resourceSalt);
        else if (name == "network") {
            good = ValidNetworkBase(value);
            if (good)
                settings.networkKeyBase = value;
        } else
            throw EKeyFileError(where + "unknown name \"" + name + "\".");
        if (!good)
            throw EKeyFileError(where + "bad value for \"" + name + "\".");
    }
    return settings;
}

std::string KeyFileText(const TKeySettings& settings)
{
    std::ostringstream text;
    text << "# Keys shared by every program of this installation.\n"
         << "container = " << Hex64(settings.containerKey) << "\n"
         << "salt = " << SaltHex(settings.defaultSalt) << "\n"
         << "resource = " << Hex64(settings.resourceKey) << "\n"
         << "resource-salt = " << SaltHex(settings.resourceSalt) << "\n"
         << "network = " << settings.networkKeyBase << "\n";
    return text.str();
}

std::string KeyFilePath()
{
    const std::string folder = ExecutableFolder();
    return folder.empty() ? std::string(kKeyFileName) : folder + "/" + kKeyFileName;
}

const TKeySettings& KeySettings()
{
    // A function-local static is set up once, and thread-safely. If ReadKeyFile throws, the
    // initialisation has not completed, so the next call tries the file again.
    static const TKeySettings settings = [] {
        const std::string path = KeyFilePath();
        if (!std::filesystem::exists(path))
            return BuiltInKeySettings();
        return ReadKeyFile(path, BuiltInKeySettings());
    }();
    return settings;
}

TAlignmentKey ContainerKey()
{
    // The salt is passed to the constructor before the key value is set. ResourceKey does the same
    // with its own salt.
    TAlignmentKey key(KeySettings().defaultSalt);
    key.SetKey64(KeySettings().containerKey);
    return key;
}

TAlignmentKey PackageKey()
{
    TAlignmentKey key(KeySettings().defaultSalt);
    key.SetKey64(0);
    return key;
}

TAlignmentKey ResourceKey()
{
    TAlignmentKey key(KeySettings().resourceSalt);
    key.SetKey64(KeySettings().resourceKey);
    return key;
}

std::string NetworkKeyBaseText()
{
    return KeySettings().networkKeyBase;
}

} // namespace zentova
