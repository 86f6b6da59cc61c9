// The self-extractor's log file.
#include "unpack/extract_log.h"

#include "unpack/self_extracting_file.h"

#include <QDateTime>
#include <QLocale>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {

namespace {

// Creates or empties the log file at `path`, but only as a plain file of its own: a link placed
// there is not followed, and a file with other names (a hard link) is left as it is, so that the
// log never overwrites what such a name leads to.
std::FILE* OpenLogFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

TExtractLog::TExtractLog(const std::string& ownPath, const std::function<std::string()>& fallbackFolder)
{
    m_path = ownPath + ".log.txt";
    m_file = OpenLogFile(m_path);
    if (!m_file) {
        m_path = fallbackFolder() + std::filesystem::path(ownPath).filename().string() + ".log.txt";
        m_file = OpenLogFile(m_path);
    }
    if (!m_file)
        throw EExtractError("Cannot create the log file " + m_path);
}

TExtractLog::~TExtractLog()
{
    Close();
}

void TExtractLog::Add(const std::string& message)
{
    if (!m_file)
        return;
    // The locale's short date and the time to the second.
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = QLocale::system().toString(now.date(), QLocale::ShortFormat) + ' ' +
                         now.time().toString(QStringLiteral("HH:mm:ss"));
    std::fprintf(m_file, "%s :: %s\n", text.toLocal8Bit().constData(), message.c_str());
    std::fflush(m_file);
}

void TExtractLog::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

} // namespace zentova
