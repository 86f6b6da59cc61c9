// Reading the shipper's settings file, with the check that nobody but its owner can read it.
#include "chain/ship_settings.h"

#include "chain/chain_schema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

namespace zentova {

namespace {

// The libpq settings a shipper may give; others (a service file, options passed to the server)
// are refused so that the file cannot change what the connection runs.
const std::set<std::string>& ConnectionKeywords()
{
    // Built once, on the first call.
    static const std::set<std::string> keywords = {
        "host", "hostaddr", "port", "dbname", "user", "password", "sslmode", "sslrootcert", "sslcert",
        "sslkey", "sslcrl", "connect_timeout", "target_session_attrs", "channel_binding"};
    return keywords;
}

std::string Trimmed(const std::string& text)
{
    // Strips spaces, tabs and the carriage returns of CRLF lines. A line of blanks alone becomes
    // empty.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::uint64_t PositiveNumber(const std::string& value, const std::string& where)
{
    try {
        std::size_t used = 0;
        // Only an all-digit value above 0 passes: "12x" and "0" are refused, and a number too big
        // for stoull is caught and refused too.
        const unsigned long long number = std::stoull(value, &used);
        if (used == value.size() && number > 0)
            return number;
    } catch (const std::exception&) {
    }
    throw EShipSettingsError(where + ": \"" + value + "\" is not a number above 0.");
}

} // namespace

TShipSettings ParseShipSettings(const std::string& text, const std::string& path)
{
    TShipSettings settings;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string where = path + " line " + std::to_string(number);
        // Everything from the first '#' on is dropped, including any part of a value.
        const std::string content = Trimmed(line.substr(0, line.find('#')));
        if (content.empty())
            continue;
        // The line is split at its first '=', so a value may itself hold '='.
        const auto equals = content.find('=');
        if (equals == std::string::npos)
            throw EShipSettingsError(where + ": a setting is written as name = value.");
        const std::string key = Trimmed(content.substr(0, equals));
        const std::string value = Trimmed(content.substr(equals + 1));
        // A key given twice keeps its last value. A batch above 100000 is cut to 100000, so 250000
        // gives 100000. Keys under central. are passed on only when their part after "central." is
        // in ConnectionKeywords.
        if (key == "shop")
            settings.shopId = value;
        else if (key == "data_folder")
            settings.dataFolder = value;
        else if (key == "state_folder")
            settings.stateFolder = value;
        else if (key == "batch")
            settings.batchSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(PositiveNumber(value, where), 100000));
        else if (key == "poll_seconds")
            settings.pollSeconds = static_cast<double>(PositiveNumber(value, where));
        else if (key.rfind("central.", 0) == 0 && ConnectionKeywords().count(key.substr(8)))
            settings.connection[key.substr(8)] = value;
        else
            throw EShipSettingsError(where + ": \"" + key + "\" is not a setting of the shipper.");
    }
    // The shop's name is checked only when given, since ship_main's schema and login modes need no
    // shop.
    if (!settings.shopId.empty() && !ValidShopId(settings.shopId))
        throw EShipSettingsError(path + ": the shop's name is 1 to 40 small letters, digits or '_'.");
    // Folders get a trailing '/' so that file names can be appended directly, as in dataFolder +
    // "CFG.dynamic".
    for (std::string* folder : {&settings.dataFolder, &settings.stateFolder})
        if (!folder->empty() && folder->back() != '/')
            *folder += '/';
    return settings;
}

TShipSettings ReadShipSettings(const std::string& path)
{
    // O_NOFOLLOW makes open fail when the path itself is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw EShipSettingsError("The settings file " + path + " cannot be opened: " + std::strerror(errno) + ".");
    struct stat info {};
    std::string text;
    // fstat on the open descriptor checks the very file that is read, not whatever the path names
    // afterwards.
    const bool statted = ::fstat(fd, &info) == 0;
    // A file of 1 MiB or more is not read, and the text holds only what one read returned. Either
    // way the checks below still run.
    if (statted && S_ISREG(info.st_mode) && info.st_size < (1 << 20)) {
        text.resize(static_cast<std::size_t>(info.st_size));
        const ssize_t got = ::read(fd, text.data(), text.size());
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);
    if (!statted || !S_ISREG(info.st_mode))
        throw EShipSettingsError("The settings file " + path + " is not a plain file.");
    // The file must belong to the effective user running the shipper.
    if (info.st_uid != ::geteuid())
        throw EShipSettingsError("The settings file " + path +
                                 " belongs to another login: it must be the shipper's own.");
    // Any group or other permission bit refuses the file: 0640 is refused and 0600 passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw EShipSettingsError("The settings file " + path +
                                 " holds the database password and other logins may read or change it: make it "
                                 "readable by its owner alone (chmod 600 " + path + ").");
    return ParseShipSettings(text, path);
}

} // namespace zentova
