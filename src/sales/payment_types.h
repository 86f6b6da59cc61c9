// The payment types the cashier chooses from at cash-up, the rules of their list and the file
// "PAY" that keeps them. The secondary window that edits them is sales/ui/payment_types_window.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

inline constexpr const char* kPaymentTypesFile = "PAY";
// Beside the payment types file, under its code with this added ("PAYDRAWER"): the names of the
// payment types after which the cash drawer opens, one a line. Without it, "Cash" opens it.
inline constexpr const char* kOpensDrawerSuffix = "DRAWER";
// The list a terminal without a PAY file (or with an empty one) starts from.
inline constexpr const char* kDefaultPaymentType = "Cash";
inline constexpr std::size_t kMaxPaymentTypes = 11;

// A request the list refuses: the alert's title and text.
struct TPaymentTypeRefusal {
    std::string title;
    std::string text;

    bool operator==(const TPaymentTypeRefusal&) const = default;
};

// What the staff are told when a load left payment types out: how many the file holds, the names
// left out, and where the whole file is kept (empty when it could not be kept).
std::string LeftOutPaymentTypesNotice(std::size_t found, const std::vector<std::string>& leftOut,
                                      const std::string& copy);

class TPaymentTypes {
public:
    static constexpr int kNoSelection = -1;

    // A list holding "Cash".
    TPaymentTypes();

    const std::vector<std::string>& Names() const { return m_names; }
    std::size_t Count() const { return m_names.size(); }

    // During payment the selection is the sale's payment type; it is cleared after every payment.
    int Selected() const { return m_selected; }
    // kNoSelection, or an index of the list.
    void Select(int index);
    void ClearSelection() { m_selected = kNoSelection; }
    // The selected name; empty when nothing is selected.
    std::string SelectedName() const;

    // Refused when the list is full: "There can be no more than 11 payment types.".
    std::optional<TPaymentTypeRefusal> CheckAdd() const;
    // The check of the "Add Payment Type" form: the text for an empty name, else nothing.
    static std::optional<std::string> CheckName(const std::string& name);
    // Appends the name (names may repeat) and selects it. The caller has asked CheckAdd and
    // CheckName first; a full list or an empty name is ignored here.
    void Add(const std::string& name);

    // Refused while only one entry is left: "You must have at least one payment type.".
    std::optional<TPaymentTypeRefusal> CheckDelete() const;
    // Removes the selected entry; the selection stays at its index, or moves to the last entry
    // when the removed one was last. Nothing happens without a selection or while CheckDelete
    // refuses.
    void DeleteSelected();

    // Empties the list, reads the file of `code` when it exists, and adds "Cash" when the list
    // is still empty. The selection is cleared. A damaged file is kept as a copy and reported
    // (damaged_file.h); the entries read before the damage are used.
    // Names beyond the eleventh are left out of the list and kept in LeftOut for the staff; the
    // whole file is first kept as a copy beside it ("PAY.dynamic.leftout"), which a save would
    // otherwise drop them from.
    void LoadPaymentTypes(const std::string& code = kPaymentTypesFile);
    // The names the last load left out, and the copy that keeps them (empty when none could be
    // made).
    const std::vector<std::string>& LeftOut() const { return m_leftOut; }
    const std::string& LeftOutCopy() const { return m_leftOutCopy; }
    // Rewrites the file of `code` from the list. Refused (EInOutError, nothing written) while the
    // last load left names out that no copy keeps.
    void SavePaymentTypes(const std::string& code = kPaymentTypesFile) const;

    // "Opens Drawer": the cash drawer opens after a confirmed payment of the type (by name,
    // ignoring case). Kept by LoadPaymentTypes and SavePaymentTypes in the file of their own.
    bool OpensDrawer(const std::string& name) const;
    void SetOpensDrawer(const std::string& name, bool opens);

    bool operator==(const TPaymentTypes&) const = default;

private:
    void LoadOpensDrawer(const std::string& code);

    std::vector<std::string> m_names;
    // Lower case.
    std::vector<std::string> m_opensDrawer;
    std::vector<std::string> m_leftOut;
    std::string m_leftOutCopy;
    int m_selected = kNoSelection;
};

} // namespace zentova
