// The self-extractor's log file.
#include "unpack/extract_log.h"

#include "unpack/self_extracting_file.h"

#include <QDateTime>
#include <QLocale>

#include <filesystem>

namespace zentova {

TExtractLog::TExtractLog(const std::string& ownPath, const std::function<std::string()>& fallbackFolder)
{
    m_path = ownPath + ".log.txt";
    m_file = std::fopen(m_path.c_str(), "we");
    if (!m_file) {
        m_path = fallbackFolder() + std::filesystem::path(ownPath).filename().string() + ".log.txt";
        m_file = std::fopen(m_path.c_str(), "we");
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
