// The sale screens on a 1920 x 1080 display (see sales_display.h).
#include "sales_display.h"

int main(int argc, char** argv)
{
    return zentova::bench::RunAtDisplaySize(argc, argv, QSize(1920, 1080));
}
