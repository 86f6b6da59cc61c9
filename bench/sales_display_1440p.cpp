// The sale screens on a 2560 x 1440 display (see sales_display.h).
#include "sales_display.h"

int main(int argc, char** argv)
{
    return zentova::bench::RunAtDisplaySize(argc, argv, QSize(2560, 1440));
}
