// URLDownload URL TARGET: fetches the http URL into the file TARGET. Exit status 0 when the
// file was written, 1 when nothing could be fetched, 2 on wrong arguments.
#include "net/url_download.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: URLDownload URL TARGET\n");
        return 2;
    }
    return zentova::DownloadUrlToFile(argv[1], argv[2]) ? 0 : 1;
}
