// Showing the missing-printer warnings.
#include "printing/ui/printer_check.h"

#include "common/ui/alert_window.h"
#include "printing/printers.h"

namespace zentova {

void CheckPrinters(const TPrinters& printers)
{
    // One alert per warning, in the order CheckPrinters gives them; an empty list shows nothing.
    for (const std::string& warning : printers.CheckPrinters())
        alertuser(warning, kPrinterWarningTitle);
}

} // namespace zentova
