// The serialised form of one printer's options.
#include "store/printer_option_data.h"

namespace zentova {

std::string TPrinterOptionData::Serialise() const
{
    // Both bytes start at zero, so the spare first byte is written as 0 whatever else the object
    // holds.
    std::string bytes(kSerialisedSize, '\0');
    bytes[1] = static_cast<char>(paperSizeControl);
    return bytes;
}

TPrinterOptionData TPrinterOptionData::Parse(const std::string& bytes)
{
    if (bytes.size() < kSerialisedSize)
        throw EPrinterOptionError("Printer option data of " + std::to_string(bytes.size()) +
                                  " bytes is too short");
    TPrinterOptionData options;
    // Only index 1 is read; byte 0 and any bytes past the second are ignored.
    options.paperSizeControl = static_cast<std::uint8_t>(bytes[1]);
    return options;
}

} // namespace zentova
