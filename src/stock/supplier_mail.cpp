// The mail hand-off.
#include "stock/supplier_mail.h"

#include "store/data_store.h"

#include <QProcess>
#include <QStringList>

namespace zentova {

std::vector<std::string> SendMailArguments(const std::string& address, const std::string& subject,
                                           const std::string& first, const std::string& windowHandle)
{
    // The subject is never passed as an empty string, so the helper always receives four arguments
    // in fixed positions.
    return {first, address, subject.empty() ? std::string("NULL") : subject, windowHandle};
}

bool SendMail(const std::string& address, const std::string& subject, const std::string& first,
              const std::string& windowHandle)
{
    QStringList arguments;
    for (const std::string& argument : SendMailArguments(address, subject, first, windowHandle))
        arguments << QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()));
    const QString folder = QString::fromStdString(SubRoutineDir());
    // The helper runs with the helper folder as its working directory.
    return QProcess::startDetached(folder + kMailHelper, arguments, folder);
}

} // namespace zentova
