// Screen names.
#include "common/screen_code.h"

namespace zentova {

const char* ScreenName(TScreenCode code)
{
    // The table is indexed by the enum's byte value, so its order must follow TScreenCode entry
    // for entry, kScreenCodeCount names in all.
    static const char* const names[kScreenCodeCount] = {
        "Main",  "Sales", "View",   "Config", "MEdit",  "Login",  "Table",    "SEdit", "User",
        "Export", "Sum",  "B",      "Pr",     "Serv",   "VDC",    "Splash",   "F",     "IForm",
        "Void",  "None",  "Report", "Reptra", "Print",  "RGen",   "DefParam", "Sup",   "Ord",
        "Omn",   "SDT",   "Sec",    "CName",  "VAT",    "CDisp"};
    const int index = ScreenIndex(code);
    // A byte cast to TScreenCode past the last code gets "Unknown" instead of a read beyond the
    // table.
    return index < kScreenCodeCount ? names[index] : "Unknown";
}

} // namespace zentova
