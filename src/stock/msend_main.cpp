// msend: opens a new message in the user's mail program.
// Usage: msend <first> <address> <subject, NULL for none> <window handle>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: msend <first> <address> <subject> <window>\n");
        return 2;
    }
    const QString& address = arguments[2];
    const QString& subject = arguments[3];
    // An address that starts like an option would be read as one.
    if (address.isEmpty() || address.startsWith('-')) {
        std::fprintf(stderr, "msend: not an e-mail address\n");
        return 2;
    }
    QStringList mailArguments;
    if (subject != "NULL")
        mailArguments << "--subject" << subject;
    mailArguments << address;
    return QProcess::startDetached("xdg-email", mailArguments) ? 0 : 1;
}
