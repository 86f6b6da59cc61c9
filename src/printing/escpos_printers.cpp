// The ESC/POS printers file and the checks of its entries.
#include "printing/escpos_printers.h"

#include "common/exception.h"
#include "common/text_utils.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/line_file.h"

#include <algorithm>
#include <charconv>

#include <sys/stat.h>

namespace zentova {

namespace {

// Pairs each connection with the name written in the second field of a line of the printers file;
// both conversions below scan this one table, so the name Save writes is the name Load reads back.
struct TConnectionName {
    TEscPosConnection connection;
    const char* name;
};
constexpr TConnectionName kConnectionNames[] = {
    {TEscPosConnection::RawQueue, "Raw Queue"},
    {TEscPosConnection::Network, "Network"},
    {TEscPosConnection::Device, "Device"},
};

// The fifth field must be one of these two spellings exactly: unlike the connection names, case
// matters here.
constexpr const char* kCutter = "cutter";
constexpr const char* kNoCutter = "no cutter";

// Takes only a whole field of decimal digits, with an optional leading minus, that fits an int:
// "576" gives 576, while "576x", " 9100", "+9100" and "" give nothing. A negative value passes
// here and is refused by the range checks of the callers.
std::optional<int> WholeNumber(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A line must split into exactly five tab-separated fields and then pass the same check as an
// edited printer. Duplicate names are not caught here but by Load.
std::optional<TEscPosPrinter> ParseLine(const std::string& line)
{
    const std::vector<std::string> fields = TokenizeString(line, '\t');
    if (fields.size() != 5)
        return std::nullopt;
    TEscPosPrinter printer;
    printer.name = fields[0];
    const auto connection = EscPosConnectionFromName(fields[1]);
    const auto width = WholeNumber(fields[3]);
    if (!connection || !width || (fields[4] != kCutter && fields[4] != kNoCutter))
        return std::nullopt;
    printer.connection = *connection;
    printer.address = fields[2];
    printer.widthDots = *width;
    printer.cutter = fields[4] == kCutter ? TEscPosCutter::Cuts : TEscPosCutter::None;
    // No other names are given, so only the entry's own fields are checked; a name that repeats an
    // earlier line is refused by Load through Find.
    if (CheckEscPosPrinter(printer, {}))
        return std::nullopt;
    return printer;
}

} // namespace

// Unknown values fall through to the empty string, which EscPosConnectionFromName does not accept,
// so such an entry would not read back.
const char* EscPosConnectionName(TEscPosConnection connection)
{
    for (const auto& entry : kConnectionNames)
        if (entry.connection == connection)
            return entry.name;
    return "";
}

// Both sides are lower-cased, so "network", "NETWORK" and "Network" all give Network.
std::optional<TEscPosConnection> EscPosConnectionFromName(const std::string& name)
{
    for (const auto& entry : kConnectionNames)
        if (LowerCase(name) == LowerCase(entry.name))
            return entry.connection;
    return std::nullopt;
}

std::optional<TNetworkAddress> ParseNetworkAddress(const std::string& address)
{
    TNetworkAddress result;
    std::string port;
    // Brackets let an IPv6 host hold colons of its own; its first ']' ends the host.
    if (!address.empty() && address.front() == '[') {
        const std::size_t close = address.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        result.host = address.substr(1, close - 1);
        if (close + 1 < address.size()) {
            if (address[close + 1] != ':')
                return std::nullopt;
            port = address.substr(close + 2);
        }
    } else {
        const std::size_t colon = address.find(':');
        result.host = address.substr(0, colon);
        if (colon != std::string::npos)
            port = address.substr(colon + 1);
    }
    if (!port.empty()) {
        const auto number = WholeNumber(port);
        if (!number)
            return std::nullopt;
        result.port = *number;
    } else if (address.find(':') != std::string::npos && address.front() != '[') {
        return std::nullopt;
    }
    // This also refuses port 0 and negative ports, which WholeNumber lets through.
    if (result.host.empty() || result.port < 1 || result.port > 65535)
        return std::nullopt;
    return result;
}

// The checks run name, then address, then width, and the first that fails is returned. A caller
// that checks an edited printer must leave its own name out of `others`, or the printer clashes
// with itself.
std::optional<TEscPosRefusal> CheckEscPosPrinter(const TEscPosPrinter& printer, const std::vector<std::string>& others)
{
    using enum TEscPosPart;
    if (printer.name.empty())
        return TEscPosRefusal{Name, "The printer must have a name."};
    // These characters would break the file's format of one line a printer and tab-separated
    // fields.
    const auto unwritable = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
    if (std::any_of(printer.name.begin(), printer.name.end(), unwritable))
        return TEscPosRefusal{Name, "The name cannot hold tabs or line ends."};
    for (const auto& other : others)
        if (LowerCase(other) == LowerCase(printer.name))
            return TEscPosRefusal{Name, "There is already a printer called " + printer.name + "."};
    if (std::any_of(printer.address.begin(), printer.address.end(), unwritable))
        return TEscPosRefusal{Address, "The address cannot hold tabs or line ends."};
    switch (printer.connection) {
    case TEscPosConnection::Network:
        if (!ParseNetworkAddress(printer.address))
            return TEscPosRefusal{Address, "Give the printer's network address as host:port, for example 192.168.1.50:9100."};
        break;
    case TEscPosConnection::Device:
        // Only the form of the path is checked here; whether it names a device is left to
        // CheckEscPosDevice, at the time of use.
        if (printer.address.empty() || printer.address.front() != '/')
            return TEscPosRefusal{Address, "Give the printer's device as a full path, for example /dev/usb/lp0."};
        break;
    case TEscPosConnection::RawQueue:
        if (printer.address.empty())
            return TEscPosRefusal{Address, "Give the name of the printer's raw print queue."};
        break;
    }
    // Only the two exact widths are taken: 384 or 576 dots.
    if (printer.widthDots != kEscPosNarrowDots && printer.widthDots != kEscPosWideDots)
        return TEscPosRefusal{Width, "The paper must be 58 mm or 80 mm wide."};
    return std::nullopt;
}

// stat follows symbolic links, so a link to a device passes. A path that cannot be read passes as
// well, whether it is missing or not permitted.
std::optional<TEscPosRefusal> CheckEscPosDevice(const std::string& path)
{
    struct stat entry {};
    if (::stat(path.c_str(), &entry) != 0 || S_ISCHR(entry.st_mode) || S_ISFIFO(entry.st_mode))
        return std::nullopt;
    // Whatever is not a character device or a named pipe lands here: a folder is named as such,
    // and anything else is called a file.
    return TEscPosRefusal{TEscPosPart::Address, path + " is " + (S_ISDIR(entry.st_mode) ? "a folder" : "a file") +
                                                    ", not a printer: give the printer's device, for example "
                                                    "/dev/usb/lp0. Prints are never written into a file."};
}

// A linear scan that ignores case. The pointer points into m_printers and stays good only until
// the next Put, Remove or Load.
const TEscPosPrinter* TEscPosPrinters::Find(const std::string& name) const
{
    for (const auto& printer : m_printers)
        if (LowerCase(printer.name) == LowerCase(name))
            return &printer;
    return nullptr;
}

std::vector<std::string> TEscPosPrinters::Names() const
{
    std::vector<std::string> names;
    for (const auto& printer : m_printers)
        names.push_back(printer.name);
    return names;
}

// A match that ignores case replaces the whole entry, so the name takes the new spelling. Once
// kMaxEscPosPrinters are held, a new name is dropped without a word.
void TEscPosPrinters::Put(const TEscPosPrinter& printer)
{
    for (auto& existing : m_printers)
        if (LowerCase(existing.name) == LowerCase(printer.name)) {
            existing = printer;
            return;
        }
    if (m_printers.size() < kMaxEscPosPrinters)
        m_printers.push_back(printer);
}

void TEscPosPrinters::Remove(const std::string& name)
{
    std::erase_if(m_printers, [&](const TEscPosPrinter& printer) { return LowerCase(printer.name) == LowerCase(name); });
}

// Starts empty each time, so a missing file leaves no printers and no damage.
void TEscPosPrinters::Load(const std::string& code)
{
    m_printers.clear();
    // Cleared so that damage from an earlier load does not keep blocking Save.
    m_unkeptDamage = false;
    const std::string path = DynCompat(code);
    const auto lines = ReadLineFile(path);
    if (!lines)
        return;
    // Each line is taken to end in one byte, so `offset` is where the line starts: after a first
    // line of 20 characters, the second starts at 21.
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> firstBad;
    for (const auto& line : *lines) {
        // Blank lines are skipped quietly. An unreadable line, a name already loaded (ignoring
        // case) and a line past the 32nd all count as bad.
        const auto printer = line.empty() ? std::nullopt : ParseLine(line);
        if (printer && !Find(printer->name) && m_printers.size() < kMaxEscPosPrinters)
            m_printers.push_back(*printer);
        else if (!line.empty() && !firstBad)
            firstBad = offset;
        offset += line.size() + 1;
    }
    // One report covers the file, pointing at the first bad line and giving the count of printers
    // kept.
    if (firstBad) {
        try {
            ReportDamagedFile(path, *firstBad,
                              "The " + std::to_string(m_printers.size()) + " ESC/POS printers that read are used.");
        } catch (const EInOutError&) {
            // Without a kept copy, writing over the file would lose the lines left out, so Save
            // refuses until a later load succeeds.
            m_unkeptDamage = true;
        }
    }
}

// Each line is written in the field order ParseLine reads.
void TEscPosPrinters::Save(const std::string& code) const
{
    const std::string path = DynCompat(code);
    if (m_unkeptDamage)
        throw EInOutError("The ESC/POS printers file \"" + path +
                          "\" is not saved: it holds lines that did not read and that no copy keeps.");
    std::vector<std::string> lines;
    for (const auto& printer : m_printers)
        lines.push_back(printer.name + '\t' + EscPosConnectionName(printer.connection) + '\t' + printer.address +
                        '\t' + std::to_string(printer.widthDots) + '\t' +
                        (printer.cutter == TEscPosCutter::Cuts ? kCutter : kNoCutter));
    WriteLineFile(path, lines);
}

} // namespace zentova
