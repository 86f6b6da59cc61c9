// Small settings files of text lines (one entry a line, fields split by tabs), read and saved
// whole through the file channel. The meaning of the lines is the caller's.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zentova {

// The lines of the file (a last line without its line end counts; carriage returns before the
// line ends are dropped); nothing when the file does not exist. Raises EInOutError when it
// cannot be read.
std::optional<std::vector<std::string>> ReadLineFile(const std::string& path);

// Replaces the file whole: the lines, each ended by a line feed, go to a temporary file beside
// it that is renamed over the old one, so that a crash leaves one or the other and a link at
// the file's name is replaced rather than followed.
void WriteLineFile(const std::string& path, const std::vector<std::string>& lines);

} // namespace zentova
