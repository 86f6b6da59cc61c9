// Running a package's command list: programs started without a shell and waited for, and
// library functions called with the installation folder. Programs and libraries must come from
// the installer's own folder (a bare name) or lie inside the installation folder.
#pragma once

#include "installer/command_list.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentova {

// A command that failed; the message is the text shown to the user.
ZENTOVA_EXCEPTION(ECommandFailure, Exception);

// The text handed to library functions after the installation folder.
inline constexpr const char* kProductKeyText = "Marvento\\Zentova Core System";

// Library function: installation folder (with a trailing "/"), its length, the product text, its
// length, the installer window's handle, the package flag.
using TSetupFunction = void(const char* folder, int32_t folderLength, const char* product, int32_t productLength,
                            uintptr_t window, uint8_t flag);

struct TCommandContext {
    std::string installerFolder; // ends with "/"
    std::string destination;     // ends with "/"
    bool upgrading = false;
    uintptr_t window = 0;
    uint8_t flag = 1;
    std::function<void(int percent)> progress;
};

// Replaces every "%INSTALLDIR%", in any letter case, by `folder`.
std::string ReplaceInstallDir(const std::string& text, const std::string& folder);

// Splits parameters into arguments at spaces; double quotes group spaces into one argument and
// "" inside quotes stands for one quote.
std::vector<std::string> SplitParameters(const std::string& text);

// The file a command names: a bare name is taken from the installer's folder; any other name
// (after "%INSTALLDIR%" is replaced) must lie inside the installation folder, or the command is
// refused with ECommandFailure.
std::string ResolveCommandFile(const std::string& file, const TCommandContext& context);

// Runs every command in order (a program recorded as hidden runs on the offscreen platform), reporting 0, each command's index / count in percent, and 100.
// Library calls are skipped when upgrading; each library is loaded once per list. A failure
// raises ECommandFailure with the message the user is shown.
void RunCommandList(const TCommandList& list, const TCommandContext& context);

} // namespace zentova
