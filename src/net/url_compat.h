// Fetching a URL into a local file for the update check: through the URLDownload helper of the
// subroutines folder, with a process-wide record of what was already fetched.
#pragma once

#include <string>

namespace zentova {

enum class TUrlCache { Refetch, MayUse };

// Downloads `url` into a new file in a new temporary folder (the file named after the URL with
// everything but letters and digits removed) and returns its path; returns the URL itself when
// nothing could be fetched. With MayUse, a URL fetched before is copied from its first download
// instead. Runs "URLDownload" from the subroutines folder and waits for it; without that helper
// the download runs in this process. Needs the program's data store (for its folders).
std::string URLCompat(const std::string& url, TUrlCache cache);

} // namespace zentova
