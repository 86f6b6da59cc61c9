// One visit of the sales menu editor with the materials around it: opening shows the remembered
// sales-item references again, taking over an item's edits records its materials, and leaving
// saves the menu as a new version or goes back to the stored one, and always expands the
// materials so that selling sees inventory materials only.
#pragma once

#include "common/date_time.h"
#include "sales/menu_editor.h"
#include "stock/material_expansion.h"
#include "stock/materials.h"

#include <string>

namespace zentova {

inline const std::string kMaterialsFileCode = "MSD";

enum class TMenuLeave { Save, Discard };

class TMenuEditSession {
public:
    TMenuEditSession(tsmen& state, TMenuVersions& versions, const TCategoryPrinters& printers, TMaterialAlert alert);

    TMenuEditor& Editor() { return m_editor; }
    const TMenuEditor& Editor() const { return m_editor; }
    const TMatSalTable& Remembered() const { return m_remembered; }

    // "Unused Items" back in the list, the remembered lists loaded (see LoadRemembered) and their
    // references put back into the items.
    void Open();
    // The list the editor shows for an item: its remembered references, else its live list.
    TStringList ShownMaterials(std::size_t category, std::size_t item) const;
    // Takes over the typed fields of an item and records its materials under its new caption.
    void ApplyItemFields(std::size_t category, std::size_t item, const std::string& name, double price,
                         const TStringList& materials);
    // Saves the remembered lists, expands the materials and appends the menu as a new version
    // saved at `now`.
    void SaveNewVersion(TDateTime now);
    // SaveNewVersion, then the latest version is loaded again.
    void Save(TDateTime now);
    // Leaving the editor. A modified menu is saved, or thrown away (the latest stored version and
    // the remembered lists loaded again); in every case the materials are expanded, "Unused
    // Items" is held aside and the current category stays within the list.
    void Leave(TMenuLeave choice, TDateTime now);

private:
    // Loads "MSD". A file that cannot be read whole is copied aside and the staff are told; every
    // record that reads is used, so that saving keeps what was intact. A file that could neither
    // be read nor copied is left alone: saving the menu then does not write it.
    void LoadRemembered();

    tsmen& m_state;
    TMenuVersions& m_versions;
    TMenuEditor m_editor;
    TMaterialAlert m_alert;
    TMatSalTable m_remembered;
    bool m_materialsSavable = true;
};

} // namespace zentova
