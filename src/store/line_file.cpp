// Text-line settings files over the file channel.
#include "store/line_file.h"

#include "store/file_channel.h"


namespace zentova {

std::optional<std::vector<std::string>> ReadLineFile(const std::string& path)
{
    TFileChannel file;
    // A missing file gives nullopt, unlike an existing empty file, which gives an empty vector.
    if (!file.OpenReadIfExists(path))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(file.FileSize()), '\0');
    file.Read(bytes.data(), bytes.size());
    file.Close();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\r\nb\n" gives {"a","b"}: a final "\n" adds no empty line, but "a\n\n" gives {"a",""}; one
    // '\r' before each line end is dropped.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

void WriteLineFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::string bytes;
    // Every line, the last included, ends with "\n", so ReadLineFile gives the same lines back.
    for (const auto& line : lines)
        bytes += line + "\n";
    TFileChannel file;
    file.OpenRewrite(path);
    file.Write(bytes.data(), bytes.size());
    file.Close();
}

} // namespace zentova
