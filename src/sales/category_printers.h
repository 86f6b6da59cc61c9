// The printers a category's kitchen tickets can go to: the terminal's printers list without its
// last two entries (the order and receipt printers on a terminal), then "No Printing". A
// category stores an index into these choices, read against the choices of whichever terminal
// prints. The printers list itself is kept by the printing subsystem and handed in here.
#pragma once

#include "store/settings_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

// One entry of the printers list: a role ("Kitchen A", "Default Receipt", "TILL-*'s Receipt")
// and the printer it prints on ("No Printing" for none).
struct TPrinterListEntry {
    std::string role;
    std::string printerName;

    // role + " (" + printer name + ")".
    std::string Text() const;
    bool operator==(const TPrinterListEntry&) const = default;
};

struct TCategoryPrinterChoice {
    std::string text;
    std::string printerName;
    // The index of the printer options that go with the choice, the same as its own index;
    // kNoOptions for "No Printing".
    std::size_t optionIndex = 0;

    bool PrintsNowhere() const { return optionIndex == kNoOptions; }
    bool operator==(const TCategoryPrinterChoice&) const = default;

    static constexpr std::size_t kNoOptions = static_cast<std::size_t>(-1);
};

class TCategoryPrinters {
public:
    // Only "No Printing" until the printers list is known.
    TCategoryPrinters();

    // Rebuilds the choices from the printers list and selects "No Printing".
    void Rebuild(const std::vector<TPrinterListEntry>& printersList);

    const std::vector<TCategoryPrinterChoice>& Choices() const { return m_choices; }
    // The choice a stored index stands for on this terminal; an index beyond the choices (a
    // menu saved where there were more) prints nowhere.
    const TCategoryPrinterChoice& Choice(std::uint8_t storedIndex) const;
    // The index of "No Printing": always the last choice.
    std::uint8_t NoPrintingIndex() const { return static_cast<std::uint8_t>(m_choices.size() - 1); }

    // The choice shown as selected by the menu editor.
    std::size_t Selected() const { return m_selected; }
    void Select(std::size_t index);

private:
    std::vector<TCategoryPrinterChoice> m_choices;
    std::size_t m_selected = 0;
};

} // namespace zentova
