// A plain HTTP GET of one URL into a file, over the program's socket layer. Used by the
// URLDownload helper program and, when that helper is missing, by URL fetching in-process.
#pragma once

#include <string>

namespace zentova {

// Fetches an "http://host[:port]/path" URL into `targetPath` (created or replaced). Only a
// 200 answer counts; redirects to other http URLs are followed a few times. On failure nothing
// is left at `targetPath` and false is returned. `timeoutMs` bounds each wait for the server.
bool DownloadUrlToFile(const std::string& url, const std::string& targetPath, int timeoutMs = 30000);

} // namespace zentova
