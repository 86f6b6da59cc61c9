// The edge between the program's single-byte text and the widgets' QString.
#pragma once

#include <QString>
#include <string>

namespace zentova {

inline QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Characters beyond Latin-1 become "?".
inline std::string ToText(const QString& text)
{
    return text.toLatin1().toStdString();
}

} // namespace zentova
