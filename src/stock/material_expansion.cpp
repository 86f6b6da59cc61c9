// Expanding sales-item materials and the rules of a materials list.
#include "stock/material_expansion.h"

#include "common/text_utils.h"

#include <algorithm>
#include <unordered_map>

namespace zentova {

namespace {

// An item's position: its category index, then its index within that category's items.
struct TItemPlace {
    std::size_t category;
    std::size_t item;
};

// The first item, in visiting order, of every caption (folded).
std::unordered_map<std::string, TItemPlace> FirstItemByCaption(const TCategoryList& categories)
{
    // try_emplace keeps only the first item for each lower-cased caption. A later item with the
    // same caption, ignoring case, is never reached by a reference.
    std::unordered_map<std::string, TItemPlace> places;
    for (std::size_t c = 0; c < categories.size(); ++c)
        for (std::size_t i = 0; i < categories[c].items.size(); ++i)
            places.try_emplace(LowerCase(categories[c].items[i].caption), TItemPlace{c, i});
    return places;
}

std::string MissingItemText(const std::string& material, const std::string& usedIn)
{
    return "Failed to find Sales Item: " + material + ",\r\nwhich was used as a material in: " + usedIn +
           ".\r\nPlease correct the error as soon as possible.";
}

std::string NestedItemText(const std::string& usedIn, const std::string& material, const std::string& inner)
{
    return usedIn + " has a Sales item material, " + material + ", which uses another Sales item material: " +
           inner + ".\r\nThis is not allowed - " + " please correct the error as soon as possible.";
}

// The field index tells the form which field to point at. Every empty-field refusal uses
// kFormErrorTitle.
TFormCheck EmptyField(int field, const std::string& caption)
{
    return {field, "Please enter a value for field '" + caption + "'.", kFormErrorTitle};
}

} // namespace

void PreApplyMatSals(tsmen& state, const TMatSalTable& remembered)
{
    // With nothing remembered, the live lists stay as they are.
    if (remembered.Records().empty())
        return;
    auto& categories = state.EditCategories();
    for (auto& category : categories)
        for (auto& item : category.items)
            item.materials = remembered.MatSalCompat(item.caption, item.materials);
}

// Inventory materials are skipped. Only one level of nesting is examined: a reference to a missing
// item gives one text, and each sales-item material inside a found item gives one more. Example:
// if A uses B and B uses C, one nested text is produced, naming A, B and C.
std::vector<std::string> CheckMatSals(const TCategoryList& categories)
{
    std::vector<std::string> problems;
    const auto places = FirstItemByCaption(categories);
    for (const auto& category : categories) {
        for (const auto& item : category.items) {
            for (const auto& material : item.materials) {
                if (IsInventoryMaterial(material.text))
                    continue;
                const auto found = places.find(LowerCase(material.text));
                if (found == places.end()) {
                    problems.push_back(MissingItemText(material.text, item.caption));
                    continue;
                }
                const auto& named = categories[found->second.category].items[found->second.item];
                for (const auto& inner : named.materials)
                    if (!IsInventoryMaterial(inner.text))
                        problems.push_back(NestedItemText(item.caption, material.text, inner.text));
            }
        }
    }
    return problems;
}

void ApplyMatSals(TCategoryList& categories, TApplyMode mode, const TMaterialAlert& alert)
{
    // The problems are reported in both modes, before anything changes. Without an alert callback
    // they are dropped silently.
    for (const auto& problem : CheckMatSals(categories))
        if (alert)
            alert(problem, kUserInformationTitle);
    if (mode == TApplyMode::CheckOnly)
        return;
    // Built once, before any list changes. Positions stay valid because only materials lists are
    // replaced, never items.
    const auto places = FirstItemByCaption(categories);
    for (auto& category : categories) {
        for (auto& item : category.items) {
            const bool references = std::any_of(item.materials.begin(), item.materials.end(),
                                                 [](const auto& entry) { return !IsInventoryMaterial(entry.text); });
            // An item that holds only inventory materials keeps its list untouched.
            if (!references)
                continue;
            TStringList expanded;
            for (const auto& material : item.materials) {
                if (IsInventoryMaterial(material.text)) {
                    expanded.push_back(material);
                    continue;
                }
                const auto found = places.find(LowerCase(material.text));
                // A reference that matches no item is dropped from the new list.
                if (found == places.end())
                    continue;
                const auto& named = categories[found->second.category].items[found->second.item];
                // Only the named item's inventory entries are copied, and their quantities are not
                // scaled. Example: X has [Flour - 0.2kg, Bread] and Bread has [Flour - 0.5kg, Salt
                // - 1g], so X becomes [Flour - 0.2kg, Flour - 0.5kg, Salt - 1g]. If the named item
                // comes later and is not yet expanded, its references are lost.
                for (const auto& inner : named.materials)
                    if (IsInventoryMaterial(inner.text))
                        expanded.push_back(inner);
            }
            item.materials = std::move(expanded);
        }
    }
}

bool CheckSalesItems(const TCategoryList& categories, const std::string& title, const TMaterialAlert& alert)
{
    // Counts across all categories. BuildSalesItemList leaves out the item being edited, so a
    // single item would leave nothing to pick.
    std::size_t count = 0;
    for (const auto& category : categories)
        count += category.items.size();
    if (count > 1)
        return true;
    if (alert)
        alert("There are no other sales items", title);
    return false;
}

std::vector<std::string> BuildSalesItemList(const TCategoryList& categories, std::size_t category, std::size_t item)
{
    std::vector<std::string> captions;
    for (std::size_t c = 0; c < categories.size(); ++c)
        for (std::size_t i = 0; i < categories[c].items.size(); ++i)
            if (c != category || i != item)
                captions.push_back(categories[c].items[i].caption);
    return captions;
}

std::optional<TFormCheck> MaterialKindCheck(const TStringList& list, TMaterialKind adding)
{
    const bool addingInventory = adding == TMaterialKind::Inventory;
    // An empty list never holds the other kind, so adding to it is always allowed.
    const bool otherKind = std::any_of(list.begin(), list.end(), [addingInventory](const TStringListEntry& entry) {
        return IsInventoryMaterial(entry.text) != addingInventory;
    });
    if (!otherKind)
        return std::nullopt;
    return TFormCheck{0,
                      std::string("You may have either Inventory, OR Sales items as materials - NOT both.\r\n") +
                          (addingInventory ? "Please delete all Sales items." : "Please delete all Inventory items."),
                      kRequestFailedTitle};
}

TFormCheck InventoryMaterialCheck(int chosenItem, const std::string& quantity)
{
    // Fields are checked in order, and the first empty one is reported. A default TFormCheck means
    // the form passed.
    if (chosenItem < 0)
        return EmptyField(0, "Inventory Item");
    if (quantity.empty())
        return EmptyField(1, "Quantity");
    return {};
}

TFormCheck SalesItemMaterialCheck(int chosenItem)
{
    if (chosenItem < 0)
        return EmptyField(0, "Sales Item");
    return {};
}

int SelectionAfterRemove(int removed, std::size_t count)
{
    if (count == 0)
        return -1;
    // Example: removing entry 4 leaves 4 entries, so the selection becomes min(4, 3) = 3. Removing
    // entry 1 from a list now 3 long keeps 1.
    return std::min(removed, static_cast<int>(count) - 1);
}

} // namespace zentova
