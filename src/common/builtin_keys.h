// The keys every program of the system shares: container, package and resource keys, their
// salts and the base text of the network key. Built in, and overridable by one small key file
// ("zentova.keys") beside the program, so that an installation can choose its own values.
#pragma once

#include "common/alignment_key.h"
#include "common/exception.h"

#include <cstdint>
#include <string>

namespace zentova {

// A key file that cannot be read or holds a bad line; the message names the file and line.
ZENTOVA_EXCEPTION(EKeyFileError, Exception);

struct TKeySettings {
    uint64_t containerKey = 0;
    TKeySalt defaultSalt{};
    uint64_t resourceKey = 0;
    TKeySalt resourceSalt{};
    std::string networkKeyBase; // 10 digits or capital letters
};

inline constexpr const char* kKeyFileName = "zentova.keys";

TKeySettings BuiltInKeySettings();

// Reads "name = value" lines ('#' starts a comment): container, salt, resource, resource-salt
// (16 hexadecimal digits each; a salt lists its bytes in order) and network (10 digits or
// capital letters). Names the file leaves out keep the given defaults.
TKeySettings ReadKeyFile(const std::string& path, const TKeySettings& defaults);
// The key file's text for the given settings (what ReadKeyFile reads back).
std::string KeyFileText(const TKeySettings& settings);

// The settings in force: the key file beside the program when there is one, else the built-in
// values. Read once; a damaged key file raises EKeyFileError.
const TKeySettings& KeySettings();
std::string KeyFilePath();

// Installer container and the default of container paths.
TAlignmentKey ContainerKey();
// Package container: the value 0, so its offsets are the default salt.
TAlignmentKey PackageKey();
// The point-of-sale program's picture containers: its own value and salt.
TAlignmentKey ResourceKey();
// Stored text from which the network key is made (the message transport adds the version).
std::string NetworkKeyBaseText();

} // namespace zentova
