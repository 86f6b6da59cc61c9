// The options of one printer and the bytes they are kept as inside the settings file. Printing
// itself (what the options do to a page) lives with the printers.
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <string>

namespace zentova {

// An option block of the settings file that cannot be taken apart.
ZENTOVA_EXCEPTION(EPrinterOptionError, EInOutError);

// How a printer's paper size is chosen when a page is printed.
enum class TPaperSizeControl : std::uint8_t {
    Program = 0,         // the program sets A4 unless the printer already uses a non-standard size
    OperatingSystem = 1, // the printer keeps the paper it is set up with
};

class TPrinterOptionData {
public:
    // Bytes of the current form: a spare byte (always 0, never read) and the paper-size byte.
    static constexpr std::size_t kSerialisedSize = 2;

    // The raw option byte as stored; values other than 0 and 1 are kept as they are.
    std::uint8_t paperSizeControl = static_cast<std::uint8_t>(TPaperSizeControl::Program);

    TPaperSizeControl PaperSizeControl() const { return static_cast<TPaperSizeControl>(paperSizeControl); }

    std::string Serialise() const;
    // Reads a block in the current form. Longer blocks are read by their first two bytes, so a
    // newer form with more options still loads; a block shorter than two bytes raises
    // EPrinterOptionError.
    static TPrinterOptionData Parse(const std::string& bytes);

    bool operator==(const TPrinterOptionData&) const = default;
};

} // namespace zentova
