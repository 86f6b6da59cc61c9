// wmsend: posts one message to a running instance's endpoint.
// Usage: wmsend <endpoint> <message> <wParam> <lParam>
#include "shell/message_endpoint.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: wmsend <endpoint> <message> <wParam> <lParam>\n");
        return 2;
    }
    zentova::TWindowMessage message;
    message.Message = argv[2];
    try {
        message.WParam = std::stoll(argv[3]);
    } catch (const std::exception&) {
        std::fprintf(stderr, "wmsend: wParam must be a number\n");
        return 2;
    }
    message.LParam = argv[4];
    return zentova::PostWindowMessage(argv[1], message) ? 0 : 1;
}
