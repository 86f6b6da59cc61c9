// The thermal receipt printers that take ESC/POS: how each is reached (a raw print queue, a
// network address, a device file), its paper width and whether it cuts. They live in a file of
// their own, "ESCPOS", beside the settings; the printers list names them like any printer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zentova {

inline constexpr const char* kEscPosPrintersFile = "ESCPOS";
// The port thermal printers listen on when a network address names none.
inline constexpr int kEscPosDefaultPort = 9100;
// 58 mm and 80 mm paper at 8 dots per millimetre.
inline constexpr int kEscPosNarrowDots = 384;
inline constexpr int kEscPosWideDots = 576;
// No more printers than a shop could wire to one terminal.
inline constexpr std::size_t kMaxEscPosPrinters = 32;

enum class TEscPosConnection { RawQueue, Network, Device };
enum class TEscPosCutter { None, Cuts };

struct TEscPosPrinter {
    std::string name;
    TEscPosConnection connection = TEscPosConnection::Network;
    // The queue's name, "host:port" (or "host") or the device's path.
    std::string address;
    int widthDots = kEscPosWideDots;
    TEscPosCutter cutter = TEscPosCutter::Cuts;

    bool operator==(const TEscPosPrinter&) const = default;
};

// "Raw Queue", "Network", "Device"; and back, ignoring case.
const char* EscPosConnectionName(TEscPosConnection connection);
std::optional<TEscPosConnection> EscPosConnectionFromName(const std::string& name);

// Splits "host:port" ("host" alone: the default port; "[::1]:9100" for IPv6). Nothing for an
// empty host or a port outside 1..65535.
struct TNetworkAddress {
    std::string host;
    int port = kEscPosDefaultPort;
};
std::optional<TNetworkAddress> ParseNetworkAddress(const std::string& address);

// The check of an ESC/POS printer: the part and the text of the first thing wrong, else
// nothing. `others` are the names already in use (another ESC/POS printer or an installed queue).
enum class TEscPosPart { Name, Address, Width };
struct TEscPosRefusal {
    TEscPosPart part;
    std::string text;
};
std::optional<TEscPosRefusal> CheckEscPosPrinter(const TEscPosPrinter& printer, const std::vector<std::string>& others);

// The check of a device path as it stands now: a path that names something other than a
// character device or a named pipe (an ordinary file, a folder) is refused, since the bytes of a
// print would overwrite it. A path that is missing passes: the printer may be unplugged.
std::optional<TEscPosRefusal> CheckEscPosDevice(const std::string& path);

class TEscPosPrinters {
public:
    const std::vector<TEscPosPrinter>& List() const { return m_printers; }
    // The printer of the name (ignoring case), or none.
    const TEscPosPrinter* Find(const std::string& name) const;
    std::vector<std::string> Names() const;

    // Adds the printer, or replaces the one of the same name.
    void Put(const TEscPosPrinter& printer);
    void Remove(const std::string& name);

    // Reads the file of `code` (a missing file: none). One printer a line, fields separated by
    // tabs: name, connection, address, width in dots, "cutter" or "no cutter". A line that does
    // not read is left out and the file kept aside as a copy named to the staff
    // (damaged_file.h); the lines that read are used.
    void Load(const std::string& code = kEscPosPrintersFile);
    // Replaces the file whole (a temporary file renamed over it, never through a link). Refused
    // (EInOutError, nothing written) after a load that left lines out and kept no copy.
    void Save(const std::string& code = kEscPosPrintersFile) const;

private:
    std::vector<TEscPosPrinter> m_printers;
    bool m_unkeptDamage = false;
};

} // namespace zentova
