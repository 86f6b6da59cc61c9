// Building the category printer choices from the printers list.
#include "sales/category_printers.h"

#include <algorithm>

namespace zentova {

namespace {

// The last two entries of the list are never kitchen printers: the order and receipt printers
// on a terminal, the two last roles before or among the network receipt printers on the server.
constexpr std::size_t kEntriesNotOffered = 2;
// Stored indices are bytes and 255 ends a list in the menu file, so "No Printing" stays below it.
constexpr std::size_t kMaxChoices = 255;

} // namespace

std::string TPrinterListEntry::Text() const
{
    return role + " (" + printerName + ")";
}

TCategoryPrinters::TCategoryPrinters()
{
    Rebuild({});
}

void TCategoryPrinters::Rebuild(const std::vector<TPrinterListEntry>& printersList)
{
    m_choices.clear();
    const std::size_t offered =
        std::min(printersList.size() > kEntriesNotOffered ? printersList.size() - kEntriesNotOffered : 0,
                 kMaxChoices - 1);
    for (std::size_t index = 0; index < offered; ++index)
        m_choices.push_back({printersList[index].Text(), printersList[index].printerName, index});
    m_choices.push_back({kNoPrinting, kNoPrinting, TCategoryPrinterChoice::kNoOptions});
    m_selected = NoPrintingIndex();
}

const TCategoryPrinterChoice& TCategoryPrinters::Choice(std::uint8_t storedIndex) const
{
    return storedIndex < m_choices.size() ? m_choices[storedIndex] : m_choices.back();
}

void TCategoryPrinters::Select(std::size_t index)
{
    m_selected = std::min(index, m_choices.size() - 1);
}

} // namespace zentova
