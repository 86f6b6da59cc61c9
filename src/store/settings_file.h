// The layout of the settings file CFG: fields 1 to 24 always, then the groups that newer versions
// added, each present only when the file goes on that far. Writing always gives the newest form.
#pragma once

#include "store/file_channel.h"
#include "store/settings_record.h"

namespace zentova {

// Reads a whole settings file. Fields missing from an older file take their defaults, except
// the summary viewer's position, the receipt font and the VAT display name, which keep their
// values from `current` (as does a font block that describes no font). A printer option block
// that cannot be read raises EPrinterOptionError; any other damage raises EInOutError.
TSettingsRecord ReadSettingsFile(TFileChannel& file, const TSettingsRecord& current);
// The same in steps: the record a read starts from, and the read into it, which leaves every
// field read before a failure in the record.
TSettingsRecord SettingsReadDefaults(const TSettingsRecord& current);
void ReadSettingsFileInto(TFileChannel& file, TSettingsRecord& record);
// The read of a damaged file: field by field, taking only values as the program writes them
// (booleans 0 or 1, text without control characters, numbers that are numbers). It stops at the
// first field that does not read so, which keeps its value in `record` as do all after it, and
// tells that field's offset (the file's end when every field read) and whether it is one of the
// printer option blocks.
struct TCheckedSettingsRead {
    std::uint64_t stoppedAt = 0;
    bool inPrinterOptions = false;
};
TCheckedSettingsRead ReadSettingsFileChecked(TFileChannel& file, TSettingsRecord& record);

void WriteSettingsFile(TFileChannel& file, const TSettingsRecord& record);

// The legacy manager password as a load keeps it: only the digits 1 to 9, and the default when
// none is left.
std::string CleanLegacyPassword(const std::string& stored);

} // namespace zentova
