// The suppliers and the store's own details, kept together in the supplier file "SDF": the
// store, its billing details, the end message of purchase orders with its picture, and the
// suppliers in the order they were created. Also the checks of the suppliers' forms and the
// text blocks that purchase orders print.
#pragma once

#include "stock/inventory_checks.h"
#include "stock/stock_table.h"
#include "store/record_io.h"
#include "store/user_checks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// The file of the suppliers and the store's details.
inline constexpr const char* kSupplierFile = "SDF";
// Its working copy, which "Don't Save" goes back to.
inline constexpr const char* kSupplierWorkingCopy = "SDF2";
// The editors keep at most this many lines of an address.
inline constexpr std::size_t kMaxAddressLines = 5;

using storerecarray = std::vector<storerec>;

// Everything the supplier file holds.
struct tsupermen {
    storerecarray suppliers;
    // "Properties of this Store".
    storerec store;
    // "Billing Details".
    storerec billing;
    // Only the address is used: the end message as rich text. The other fields are kept as read.
    storerec endMessage;
    // The end message drawn as a one-bit picture stream, made when the message is saved.
    std::string endPicture;

    bool operator==(const tsupermen&) const = default;
};

// Empties everything, then reads the file when it exists. `onRecord` runs after each supplier
// read. Records beyond the count the file gives are kept as well. A damaged file is kept as a
// copy and told to the staff; the details read before the damage and every supplier that reads
// as the program writes one, before or after it, are used. A file that cannot be read at all
// raises the data-file error and leaves `supermen` as it was.
void LoadSupermen(tsupermen& supermen, const std::string& code = kSupplierFile,
                  const std::function<void()>& onRecord = {});
// Rewrites the file whole.
void SaveSupermen(const tsupermen& supermen, const std::string& code = kSupplierFile);

// A visit of a screen that edits the file: entering puts the file in its working copy and loads
// it; leaving saves it, and `restore` then copies the working copy back and loads that.
void BeginSupplierEdit(tsupermen& supermen);
void EndSupplierEdit(tsupermen& supermen, bool restore);

// The supplier names in order.
std::vector<std::string> CreateSUList(const tsupermen& supermen);

// The supplier of that name, ignoring case.
std::optional<std::size_t> FindSupplier(const tsupermen& supermen, const std::string& name);
bool NameUsed(const tsupermen& supermen, const std::string& name);
// The "New Supplier" form: its one field, the name.
TFormCheck SUPCheck(const tsupermen& supermen, const std::string& name);
// Appends a supplier with that name and five empty fields; returns its index.
std::size_t AddSupplier(tsupermen& supermen, const std::string& name);

// The first listed inventory item that names the supplier, ignoring case.
std::optional<std::size_t> ItemOfSupplier(const TStockTable& stock, const std::string& supplier);
bool supplierhasitems(const TStockTable& stock, const tsupermen& supermen, std::size_t supplier);
// A form that asks for a supplier (its choice index in `field`, -1 for none): one must be
// chosen, and it must have listed inventory items.
TFormCheck SelectSupplierCheck(const TStockTable& stock, const tsupermen& supermen, int choice, int field = 0);

// Why the supplier at `index` may not be deleted: a listed inventory item names it, or the
// pending purchase order numbered `pendingOrder` is addressed to it.
std::optional<TRefusal> SupplierDeleteRefusal(const TStockTable& stock, const tsupermen& supermen, std::size_t index,
                                              std::optional<std::uint32_t> pendingOrder);
// Removes the supplier at `index`; returns the index to select next (the entry now at its
// place, else the new last one), none when no supplier is left.
std::optional<std::size_t> DeleteSupplier(tsupermen& supermen, std::size_t index);

// The first five lines of an address; a shorter text is returned as it is.
std::string LimitAddressLines(const std::string& text);

// One line of a text block: empty for an empty value; otherwise the prefix, a blank when there
// is a prefix, the value without its trailing line break, then a line break or a tab.
std::string lineusecheck(const std::string& prefix, const std::string& value, bool lineBreak);
// The name, the address, then "Phone:" and "Fax:" on one line.
std::string GetStoreRecString(const storerec& record);
// The same with the contact name in place of the address.
std::string GetVendorString(const storerec& record);

} // namespace zentova
