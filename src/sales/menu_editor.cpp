// The editing commands of the sales menu.
#include "sales/menu_editor.h"

#include "common/text_utils.h"

#include <algorithm>
#include <cctype>

namespace zentova {

namespace {

// The number that ends `name`, if any.
std::optional<std::uint64_t> TrailingNumber(const std::string& name)
{
    std::size_t start = name.size();
    // Walks back over the trailing digits. For "New Item 12", start stops just after the space,
    // giving 12.
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    // Longer runs of digits than a counter ever needs are not counters.
    if (start == name.size() || name.size() - start > 18)
        return std::nullopt;
    return std::stoull(name.substr(start));
}

TMenuRefusal TooManyItems()
{
    return {"No more than 32 sales items are allowed per category.", kCannotCreateTitle};
}

} // namespace

// Only names longer than the prefix that begin with it, ignoring case, are counted, and the whole
// name's trailing number is used. Example: with the prefix "Dish " and the names "dish 3", "Dish
// 7" and "Soup 9", the result is "Dish 8". With no match it is prefix + "1".
std::string NextNewName(const std::string& prefix, const std::vector<std::string>& names)
{
    const std::string folded = LowerCase(prefix);
    std::uint64_t largest = 0;
    for (const auto& name : names) {
        if (name.size() <= prefix.size() || LowerCase(name.substr(0, prefix.size())) != folded)
            continue;
        if (const auto number = TrailingNumber(name))
            largest = std::max(largest, *number);
    }
    return prefix + std::to_string(largest + 1);
}

TMenuEditor::TMenuEditor(tsmen& state, TMenuVersions& versions, const TCategoryPrinters& printers)
    : m_state(state), m_versions(versions), m_printers(printers)
{
}

void TMenuEditor::Open()
{
    m_state.CheckSwapUnassigned(TSwapDirection::In);
    const std::size_t count = CategoryCount();
    // Clamps the remembered category to the last one. With no categories, SelectCategory(0) does
    // nothing.
    SelectCategory(count == 0 ? 0 : std::min<std::size_t>(m_state.currentCategory, count - 1));
}

std::optional<std::size_t> TMenuEditor::SelectedItem() const
{
    if (CurrentCategory() >= CategoryCount())
        return std::nullopt;
    const tmenu& category = Category(CurrentCategory());
    // A highlight that is unset or beyond the items (stale) counts as no selection.
    if (category.highlightedItem == kNoIndex || category.highlightedItem >= category.items.size())
        return std::nullopt;
    return category.highlightedItem;
}

std::vector<std::string> TMenuEditor::CategoryTexts() const
{
    std::vector<std::string> texts;
    for (const auto& category : m_state.Categories())
        texts.push_back(category.IsExtras() ? ExtrasChoiceText(category.name) : category.name);
    return texts;
}

std::vector<std::string> TMenuEditor::ExtrasChoices() const
{
    // Choice 0 is always "no extras". The rest follow the extras lists in menu order, so these
    // indices are not category indices.
    std::vector<std::string> choices{kNoExtras};
    for (const auto& category : m_state.Categories())
        if (category.IsExtras())
            choices.push_back(ExtrasChoiceText(category.name));
    return choices;
}

std::size_t TMenuEditor::ExtrasChoiceIndex(const std::string& extrasText) const
{
    const auto choices = ExtrasChoices();
    const std::string folded = LowerCase(extrasText);
    for (std::size_t index = 0; index < choices.size(); ++index)
        if (LowerCase(choices[index]) == folded)
            return index;
    // Matching ignores case. An unknown text falls back to 0, the "no extras" choice.
    return 0;
}

bool TMenuEditor::IsUnusedItems(std::size_t category) const
{
    // The unused‑items category is recognised only when it is last and its name matches exactly.
    return category + 1 == CategoryCount() && Category(category).name == kUnusedItemsName;
}

void TMenuEditor::SelectCategory(std::size_t category)
{
    if (category >= CategoryCount())
        return;
    m_state.currentCategory = static_cast<std::uint8_t>(category);
    const tmenu& shown = Category(category);
    // A category with no valid highlight gets its first item highlighted; an empty category stays
    // without one.
    if ((shown.highlightedItem == kNoIndex || shown.highlightedItem >= shown.items.size()) && !shown.items.empty())
        m_state.HighlightItem(category, 0);
}

void TMenuEditor::SelectItem(std::optional<std::size_t> item)
{
    const std::size_t category = CurrentCategory();
    if (category >= CategoryCount())
        return;
    const bool valid = item && *item < Category(category).items.size();
    // An absent or out‑of‑range item clears the highlight to kNoIndex.
    m_state.HighlightItem(category, valid ? static_cast<std::uint8_t>(*item) : kNoIndex);
}

void TMenuEditor::ApplyCategoryFields(std::size_t category, const std::string& name, std::uint8_t printer)
{
    // The unused‑items category cannot be renamed, given a printer or made an extras list.
    if (category >= CategoryCount() || IsUnusedItems(category))
        return;
    tmenu& edited = m_state.EditCategory(category);
    // The name is cut to 255 characters. The printer index is stored as given;
    // TCategoryPrinters::Choice maps an index past the choices to "No Printing".
    edited.name = name.substr(0, 255);
    edited.printer = printer;
    Modified();
}

void TMenuEditor::SetExtrasList(std::size_t category, bool isExtras)
{
    if (category >= CategoryCount() || IsUnusedItems(category))
        return;
    m_state.EditCategory(category).isExtrasList = isExtras;
    Modified();
}

void TMenuEditor::ApplyItemFields(std::size_t category, std::size_t item, const std::string& name, double price,
                                  const TStringList& materials)
{
    if (!Item(category, item))
        return;
    tmymenuitem& edited = m_state.EditCategory(category).items[item];
    edited.caption = SalesStockFilter(name).substr(0, kMaxCaptionLength);
    edited.price = price;
    edited.materials = materials;
    Modified();
}

void TMenuEditor::SetItemExtras(std::size_t category, std::size_t item, const std::string& extrasText)
{
    if (!Item(category, item))
        return;
    // The text is stored as given. ExtrasChoiceIndex later maps it back, ignoring case, and falls
    // back to 0.
    m_state.EditCategory(category).items[item].extrasCategory = extrasText;
    Modified();
}

std::vector<std::string> TMenuEditor::AllCaptions() const
{
    // Captions are collected from every category, so a new item's number is unique across the
    // whole menu.
    std::vector<std::string> captions;
    for (const auto& category : m_state.Categories())
        for (const auto& item : category.items)
            captions.push_back(item.caption);
    return captions;
}

std::optional<TMenuRefusal> TMenuEditor::NewCategory()
{
    if (CategoryCount() >= kMaxCategories)
        return TMenuRefusal{"No more than 250 categories are allowed.", kCannotCreateTitle};
    std::vector<std::string> names;
    for (const auto& category : m_state.Categories())
        names.push_back(category.name);
    tmenu added;
    added.name = NextNewName(kNewCategoryName, names);
    added.printer = m_printers.NoPrintingIndex();
    auto& categories = m_state.EditCategories();
    // A new category goes before a trailing unused‑items category so that it stays last, as
    // IsUnusedItems requires. Example: with [A, B, Unused] the new category lands at index 2.
    const bool beforeUnused = !categories.empty() && categories.back().name == kUnusedItemsName;
    const auto place = beforeUnused ? categories.end() - 1 : categories.end();
    const auto index = static_cast<std::size_t>(place - categories.begin());
    categories.insert(place, std::move(added));
    SelectCategory(index);
    Modified();
    return std::nullopt;
}

std::optional<TMenuRefusal> TMenuEditor::NewItem()
{
    const std::size_t category = CurrentCategory();
    if (category >= CategoryCount())
        return std::nullopt;
    if (Category(category).items.size() >= kMaxItemsPerCategory)
        return TooManyItems();
    tmymenuitem item;
    item.caption = NextNewName(kNewSalesItemName, AllCaptions());
    item.extrasCategory = kNoExtras;
    // The new item is selected only when AddItem accepts it.
    if (m_state.AddItem(category, std::move(item)))
        SelectItem(Category(category).items.size() - 1);
    Modified();
    return std::nullopt;
}

void TMenuEditor::DeleteItem()
{
    const auto selected = SelectedItem();
    if (!selected)
        return;
    auto& items = m_state.EditCategory(CurrentCategory()).items;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(*selected));
    if (items.empty())
        SelectItem(std::nullopt);
    else
        SelectItem(std::min(*selected, items.size() - 1));
    Modified();
}

void TMenuEditor::DeleteCategory()
{
    const std::size_t category = CurrentCategory();
    if (!CanDeleteCategory(category))
        return;
    auto& categories = m_state.EditCategories();
    categories.erase(categories.begin() + static_cast<std::ptrdiff_t>(category));
    // The category that slid into the erased index becomes current.
    SelectCategory(category);
    Modified();
}

std::optional<TMenuRefusal> TMenuEditor::MoveItem(std::size_t fromCategory, std::size_t item, std::size_t toCategory)
{
    if (fromCategory == toCategory || toCategory >= CategoryCount() || !Item(fromCategory, item))
        return std::nullopt;
    if (Category(toCategory).items.size() >= kMaxItemsPerCategory)
        return TooManyItems();
    auto& categories = m_state.EditCategories();
    auto& from = categories[fromCategory].items;
    tmymenuitem moved = std::move(from[item]);
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(item));
    tmenu& source = categories[fromCategory];
    // A source highlight left past the shortened list is pulled back to the new last item, or
    // cleared when the list is empty.
    if (source.highlightedItem != kNoIndex && source.highlightedItem >= from.size())
        source.highlightedItem = from.empty() ? kNoIndex : static_cast<std::uint8_t>(from.size() - 1);
    categories[toCategory].items.push_back(std::move(moved));
    // The moved item is appended to the target, and the target becomes current with that item
    // selected.
    m_state.currentCategory = static_cast<std::uint8_t>(toCategory);
    SelectItem(categories[toCategory].items.size() - 1);
    Modified();
    return std::nullopt;
}

} // namespace zentova
