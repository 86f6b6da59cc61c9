// The per-user temporary folder that every program of the system works under, and fresh folders
// inside it. Nothing here decides what goes into them.
#pragma once

#include <functional>
#include <string>

namespace zentova {

inline constexpr const char* kTempFolderFailure = "Failed to allocate tempory directory. :/";

// The folder "ZENTOVACC" + the login name (letters and digits only) under `tempBase` (empty:
// $TMPDIR, else the system's temporary folder), made if needed and accepted only as a real
// folder owned by this user. When that fails, the same name under `programDir` + "temp/".
// Ends with "/"; EInOutError with kTempFolderFailure when neither can be had.
std::string PerUserTempFolder(const std::string& programDir, const std::string& tempBase = {});

// Makes `folder` (and its parents) unless it exists, and accepts it only as a real folder, not a
// link, owned by this user; one of ours that others may write in is closed to them (mode 0700).
// So another account cannot plant a folder or a link there in a shared path.
bool MakePrivateFolder(const std::string& folder);

// Makes a new folder (mode 0700) inside `parent` named by `nameSource`, drawing names again while
// the one drawn already exists; mkdir itself decides, so two programs drawing at once never share
// a folder. Ends with "/"; EInOutError with kTempFolderFailure on any other failure.
std::string MakeUnusedFolder(const std::string& parent, const std::function<std::string()>& nameSource);

} // namespace zentova
