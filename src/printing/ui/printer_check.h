// The start-up check of the printers: one warning per printer that is set but not installed.
#pragma once

namespace zentova {

class TPrinters;

// Shows each warning of TPrinters::CheckPrinters in the alert window ("Warning"), one after the
// other; nothing on a client terminal. The screen flow's first change away from Void calls it.
void CheckPrinters(const TPrinters& printers);

} // namespace zentova
