// The browser-ordering instance's two screens of its own, the name display (CDisp) and the name
// change (CName). The instance shows no windows: both are states of the screen flow that the
// handheld pages describe.
#pragma once

#include "common/screen.h"

namespace zentova {

class TPDANameScreen : public TScreen {
public:
    explicit TPDANameScreen(TScreenCode code) : TScreen(code) {}
};

} // namespace zentova
