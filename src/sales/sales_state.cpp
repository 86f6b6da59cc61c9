// Building and trimming the sales state's category list.
#include "sales/sales_state.h"

#include "common/exception.h"
#include "common/text_utils.h"

#include <utility>

namespace zentova {

// Captions are folded to lower case across every category, so uniqueness ignores case and spans
// the whole menu.
TCaptionSet::TCaptionSet(const TCategoryList& categories)
{
    for (const auto& category : categories) {
        for (const auto& item : category.items)
            m_folded.insert(LowerCase(item.caption));
    }
}

bool TCaptionSet::Insert(const std::string& caption)
{
    return m_folded.insert(LowerCase(caption)).second;
}

const tmymenuitem* tsmen::FindItem(std::size_t category, std::size_t item) const
{
    if (category >= m_categories->size())
        return nullptr;
    const auto& items = (*m_categories)[category].items;
    return item < items.size() ? &items[item] : nullptr;
}

std::size_t tsmen::AddMenu(const std::string& name, TCategoryKind kind, std::uint8_t printer)
{
    auto& categories = m_categories.Edit();
    tmenu& category = categories.emplace_back();
    category.name = name;
    category.isExtrasList = kind == TCategoryKind::Extras;
    category.printer = printer;
    return categories.size() - 1;
}

// This builds a fresh set from every category on each call; the three-argument form lets a caller
// adding many items share one set.
bool tsmen::AddItem(std::size_t category, tmymenuitem item)
{
    TCaptionSet taken(*m_categories);
    return AddItem(category, std::move(item), taken);
}

bool tsmen::AddItem(std::size_t category, tmymenuitem item, TCaptionSet& taken)
{
    if (category >= m_categories->size())
        throw ERangeError("No category " + std::to_string(category) + " to add the item " + item.caption + " to");
    // The caption is filtered and cut before the duplicate check. For example, "Ice-Cream" becomes
    // "IceCream", which then collides with "icecream".
    item.caption = SalesStockFilter(item.caption);
    if (item.caption.size() > kMaxCaptionLength)
        item.caption.resize(kMaxCaptionLength);
    // A duplicate leaves both the menu and the set unchanged.
    if (!taken.Insert(item.caption))
        return false;
    m_categories.Edit()[category].items.push_back(std::move(item));
    return true;
}

void tsmen::CheckSwapUnassigned(TSwapDirection direction)
{
    if (direction == TSwapDirection::Out) {
        const auto& categories = *m_categories;
        // The name must match exactly, including case; otherwise the list is left whole.
        if (categories.empty() || categories.back().name != kUnusedItemsName)
            return;
        auto& list = m_categories.Edit();
        m_unusedItems = TSharedValue<tmenu>(std::move(list.back()));
        list.pop_back();
        return;
    }
    // An empty name in the held category means nothing is held aside.
    if (m_unusedItems->name.empty())
        return;
    m_categories.Edit().push_back(*m_unusedItems);
    m_unusedItems = TSharedValue<tmenu>();
}

void tsmen::UnloadMenus()
{
    // The held category is put back first, so unloading leaves nothing held aside.
    CheckSwapUnassigned(TSwapDirection::In);
    if (!m_categories->empty())
        m_categories = TSharedValue<TCategoryList>();
}

void tsmen::HighlightItem(std::size_t category, std::uint8_t item)
{
    // The list is written only when the highlight changes, and a category out of range is ignored.
    if (category < m_categories->size() && (*m_categories)[category].highlightedItem != item)
        m_categories.Edit()[category].highlightedItem = item;
}

} // namespace zentova
