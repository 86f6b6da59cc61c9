// The shipper's settings file: which shop it ships for, the shop's data folder, the shipper's
// own state folder and how to reach the central database. The file holds the database password,
// so it is refused unless only its owner may read it.
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <map>
#include <string>

namespace zentova {

ZENTOVA_EXCEPTION(EShipSettingsError, Exception);

struct TShipSettings {
    std::string shopId;
    // The shop's data folder (the terminal's "dynamic" folder), only ever read.
    std::string dataFolder;
    // The shipper's own folder: the cursors, the lock and the shipping state.
    std::string stateFolder;
    // libpq's keywords (host, port, dbname, user, password, sslmode, sslrootcert ...).
    std::map<std::string, std::string> connection;
    // Sales per transaction.
    std::uint32_t batchSize = 2000;
    // Seconds between looks at the shop's files.
    double pollSeconds = 1.0;
};

// Reads "key = value" lines ('#' starts a comment): shop, data_folder, state_folder, batch,
// poll_seconds, and the central database's settings as "central.<libpq keyword>". Raises
// EShipSettingsError naming the line of a fault, and when the file is a link, is not the
// caller's own or may be read or written by any other login.
TShipSettings ReadShipSettings(const std::string& path);

// The same from the text alone (no check of the file).
TShipSettings ParseShipSettings(const std::string& text, const std::string& path);

} // namespace zentova
