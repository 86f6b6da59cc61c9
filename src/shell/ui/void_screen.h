// The "Void" state: before the first screen and the target of the orderly exit. Leaving it
// (once, for the first screen) checks the printers; entering it ends the program.
#pragma once

#include "common/screen.h"

#include <functional>

namespace zentova {

class TVoidScreen : public TScreen {
public:
    explicit TVoidScreen(std::function<void()> endProgram)
        : TScreen(TScreenCode::Void), m_endProgram(std::move(endProgram))
    {
    }

    // The printer check of the first screen change.
    std::function<void()> CheckPrinters;

    bool Leave(TScreenCode) override
    {
        if (CheckPrinters)
            CheckPrinters();
        return true;
    }

    void Enter(TScreenCode) override { m_endProgram(); }

private:
    std::function<void()> m_endProgram;
};

} // namespace zentova
