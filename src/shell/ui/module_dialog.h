// The dialog "Modules of this installation": a check box per module, saved into the module
// profile (BLD). The configuration program shows it, and so does the terminal program's first
// start, which then goes straight on.
#pragma once

namespace zentova {

// Shows the dialog, checked as BLD stands (every module but the network server when there is
// none yet); Save writes BLD. True when saved.
bool AskModules();

} // namespace zentova
