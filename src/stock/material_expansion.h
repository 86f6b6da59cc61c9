// Sales-item materials on the menus: putting the remembered references back into the live lists
// for the editor, expanding them into the inventory materials they stand for before anything is
// sold, and the rules of editing one item's materials list (one kind per list, the add dialogs'
// checks). The remembered lists themselves and the "MSD" file are materials.h.
#pragma once

#include "sales/sales_state.h"
#include "stock/materials.h"
#include "store/user_checks.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

inline constexpr const char* kUserInformationTitle = "User Information";
inline constexpr const char* kRequestFailedTitle = "Request Failed";
inline constexpr const char* kCannotAddMaterialTitle = "Cannot Add Material";

// Shows a text under a title and waits for the user.
using TMaterialAlert = std::function<void(const std::string& text, const std::string& title)>;

// Replaces every item's live list by what the editor shows for it: the remembered references
// when the record of its name starts with a sales-item material, else the live list.
void PreApplyMatSals(tsmen& state, const TMatSalTable& remembered);

// The problems the expansion would meet, in visiting order, as the texts shown under
// "User Information": a reference that matches no sales item, and a reference to an item that
// itself has a sales-item material.
std::vector<std::string> CheckMatSals(const TCategoryList& categories);

enum class TApplyMode { CheckOnly, Expand };

// Shows the problems of CheckMatSals, one alert each; then, unless only checking, replaces every
// item's sales-item materials by the inventory materials of the items they name, category by
// category and item by item. Each item's new list takes effect at once, so an item named by a
// later one hands on its expanded list; references inside a referenced item are skipped and a
// reference to no item contributes nothing.
void ApplyMatSals(TCategoryList& categories, TApplyMode mode, const TMaterialAlert& alert);

// True when the menus hold more than one sales item; otherwise tells the user under `title`
// that there is none to pick.
bool CheckSalesItems(const TCategoryList& categories, const std::string& title, const TMaterialAlert& alert);

// The captions of all sales items in menu order, without the item at (category, item).
std::vector<std::string> BuildSalesItemList(const TCategoryList& categories, std::size_t category, std::size_t item);

enum class TMaterialKind { Inventory, SalesItem };

// The refusal of adding a material of `adding` to `list` when the list already holds the other
// kind (text and title "Request Failed"); nothing when it may be added.
std::optional<TFormCheck> MaterialKindCheck(const TStringList& list, TMaterialKind adding);

// The checks of the add dialogs: the chosen index of a choice field (-1 for none) and the typed
// quantity.
TFormCheck InventoryMaterialCheck(int chosenItem, const std::string& quantity);
TFormCheck SalesItemMaterialCheck(int chosenItem);

// The entry that stays selected after removing entry `removed` from a list now `count` long:
// the same position, else the new last entry; -1 when the list is empty.
int SelectionAfterRemove(int removed, std::size_t count);

} // namespace zentova
