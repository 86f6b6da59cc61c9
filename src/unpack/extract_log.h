// The self-extractor's log: one line per step, each the local date-time text, " :: " and the
// message, written through at once so that a run that dies still leaves its trace.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace zentova {

class TExtractLog {
public:
    // Creates `ownPath` + ".log.txt"; when that is impossible, the same file name inside the
    // folder that `fallbackFolder` gives (asked only then). A link, or a file with more than one
    // name, is never written there: the fallback is used instead. EExtractError when neither works.
    TExtractLog(const std::string& ownPath, const std::function<std::string()>& fallbackFolder);
    ~TExtractLog();
    TExtractLog(const TExtractLog&) = delete;
    TExtractLog& operator=(const TExtractLog&) = delete;

    void Add(const std::string& message);
    void Close();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
};

} // namespace zentova
