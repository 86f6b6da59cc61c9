// The bytes of the commit journal.
#include "installer/commit_journal.h"

#include <cstdint>
#include <cstdio>

namespace zentova {
namespace {

// The first line of every journal. ReadCommitJournal rejects bytes that do not start with it
// exactly.
constexpr const char* kHeader = "Zentova commit journal 1\n";

uint32_t Checksum(const std::string& bytes, size_t length)
{
    // FNV-1a over the first `length` bytes. The reader passes the position of the end line, so the
    // sum covers the header and the step lines but not the end line.
    uint32_t hash = 2166136261u; // FNV-1a
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    return hash;
}

std::string EndLine(size_t steps, uint32_t checksum)
{
    char line[64];
    // The end line is "end", the step count and the checksum as eight hex digits, then a newline.
    // The reader rebuilds this line and compares it whole.
    std::snprintf(line, sizeof line, "end %zu %08x\n", steps, checksum);
    return line;
}

// A relative path of plain names: what a package entry becomes below the destination.
bool PlainRelativePath(const std::string& path)
{
    // Rejects an empty path, an absolute one, and one ending in "/".
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty part catches "a//b". "." and ".." parts and an embedded NUL are refused as
        // well.
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

} // namespace

std::string StagingPath(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The dot goes before the file name only, never before the folders: "static/a.refc" gives
    // "static/.a.refc.zentova-new", and "a.refc" (no slash, so nameStart is 0) gives
    // ".a.refc.zentova-new".
    return target.substr(0, nameStart) + "." + target.substr(nameStart) + kStagingSuffix;
}

std::string CommitJournalImage(const std::vector<TCommitStep>& steps)
{
    std::string image = kHeader;
    for (const TCommitStep& step : steps)
        image += step.target + "\n" + step.temporary + "\n";
    // The checksum is taken over the whole image built so far, which is exactly the bytes before
    // the end line.
    return image + EndLine(steps.size(), Checksum(image, image.size()));
}

bool ReadCommitJournal(const std::string& bytes, std::vector<TCommitStep>& steps, size_t& offset)
{
    // Both outputs are reset first, so a failure never leaves steps from an earlier call.
    steps.clear();
    offset = 0;
    const std::string header = kHeader;
    // Bytes shorter than the header also fail this comparison.
    if (bytes.compare(0, header.size(), header) != 0)
        return false;
    size_t position = header.size();
    std::vector<std::string> lines;
    std::vector<size_t> starts;
    while (position < bytes.size()) {
        const size_t end = bytes.find('\n', position);
        // A last line without a newline means the journal was cut. The offset is the start of that
        // line.
        if (end == std::string::npos) {
            offset = position;
            return false;
        }
        const std::string line = bytes.substr(position, end - position);
        // A line counts as the end line only when it is the last line in the bytes. An earlier
        // line starting with "end " is read as a path.
        if (line.rfind("end ", 0) == 0 && end + 1 == bytes.size()) {
            // An odd number of lines, a wrong step count or a wrong checksum puts the offset at
            // the end line itself.
            if (lines.size() % 2 != 0 || line + "\n" != EndLine(lines.size() / 2, Checksum(bytes, position))) {
                offset = position;
                return false;
            }
            for (size_t i = 0; i < lines.size(); i += 2) {
                const TCommitStep step{lines[i], lines[i + 1]};
                if (!PlainRelativePath(step.target) || step.temporary != StagingPath(step.target)) {
                    // Cleared so that the caller never sees only part of the list. The offset
                    // points at the target line of the step that failed.
                    steps.clear();
                    offset = starts[i];
                    return false;
                }
                steps.push_back(step);
            }
            return true;
        }
        lines.push_back(line);
        starts.push_back(position);
        position = end + 1;
    }
    // No end line was found, so the offset is the size of the bytes.
    offset = position;
    return false;
}

} // namespace zentova
