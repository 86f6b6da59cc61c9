// Opening, saving and leaving the sales menu editor.
#include "stock/menu_edit_session.h"

#include "common/exception.h"
#include "sales/menu_file.h"
#include "store/damaged_file.h"
#include "store/data_store.h"

namespace zentova {

// The editor works on the same state and versions that the session holds by reference.
TMenuEditSession::TMenuEditSession(tsmen& state, TMenuVersions& versions, const TCategoryPrinters& printers,
                                   TMaterialAlert alert)
    : m_state(state), m_versions(versions), m_editor(state, versions, printers), m_alert(std::move(alert))
{
}

void TMenuEditSession::LoadRemembered()
{
    // LoadMatSals empties the table first. A nullopt result with no exception means the file was
    // whole or absent.
    const std::string path = DynCompat(kMaterialsFileCode);
    std::optional<std::uint64_t> damage;
    std::string readError;
    try {
        damage = m_remembered.LoadMatSals(kMaterialsFileCode);
    } catch (const EInOutError& error) {
        readError = error.what();
    }
    // Reset on every load, so a clean reload after an earlier failure makes the file savable
    // again.
    m_materialsSavable = true;
    if (!damage && readError.empty())
        return;
    std::string kept;
    std::string copyError;
    try {
        // If the copy fails, kept stays empty and copyError holds the reason.
        kept = KeepDamagedCopy(path);
    } catch (const EInOutError& notCopied) {
        copyError = notCopied.what();
    }
    // A file that could neither be read nor copied is never saved over: its records exist
    // nowhere else.
    m_materialsSavable = readError.empty() && !kept.empty();
    // When readError is empty, an early return was not taken, so damage holds a value here.
    const std::string fault = readError.empty() ? "the data file \"" + path + "\" is damaged at byte " +
                                                      std::to_string(*damage) + "."
                                                : readError;
    const std::string consequence =
        m_materialsSavable ? "The " + std::to_string(m_remembered.Records().size()) +
                                 " materials lists that could be read are used; saving the menu rewrites the file "
                                 "with them."
                           : "The file is left as it is: saving the menu does not write it.";
    if (m_alert)
        m_alert("The materials file could not be read whole: " + fault + "\r\n" +
                    (kept.empty() ? "It could not be copied aside: " + copyError : "A copy of it was kept as " + kept) +
                    ".\r\n" + consequence,
                kUserInformationTitle);
}

void TMenuEditSession::Open()
{
    // Order matters. The editor loads the menus first, then the remembered lists are read, and
    // only then are live lists replaced by their references for display.
    m_editor.Open();
    LoadRemembered();
    PreApplyMatSals(m_state, m_remembered);
}

TStringList TMenuEditSession::ShownMaterials(std::size_t category, std::size_t item) const
{
    // Returns an empty list for a position the editor does not hold.
    const tmymenuitem* shown = m_editor.Item(category, item);
    if (!shown)
        return {};
    return m_remembered.MatSalCompat(shown->caption, shown->materials);
}

void TMenuEditSession::ApplyItemFields(std::size_t category, std::size_t item, const std::string& name, double price,
                                       const TStringList& materials)
{
    m_editor.ApplyItemFields(category, item, name, price, materials);
    // The record is stored under the caption as applied, so a renamed item gets a new record and
    // the old one remains.
    if (const tmymenuitem* applied = m_editor.Item(category, item))
        m_remembered.UpdateMatSal(applied->caption, applied->materials);
}

void TMenuEditSession::SaveNewVersion(TDateTime now)
{
    // The file is written before expansion, so it keeps the references. Expansion then replaces
    // them in the live lists, which are saved as a new version. An unsavable file is left
    // untouched.
    if (m_materialsSavable)
        m_remembered.SaveMatSals(kMaterialsFileCode);
    ApplyMatSals(m_state.EditCategories(), TApplyMode::Expand, m_alert);
    m_versions.SaveMenus(TListVersions::Yes, now);
}

void TMenuEditSession::Save(TDateTime now)
{
    SaveNewVersion(now);
    // The saved latest version is reloaded so the session continues from what is on disk.
    m_versions.UnloadMenus();
    TDateTime savedAt = kNoDateTime;
    m_versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
}

void TMenuEditSession::Leave(TMenuLeave choice, TDateTime now)
{
    if (m_versions.IsModified()) {
        if (choice == TMenuLeave::Save) {
            Save(now);
        } else {
            m_versions.UnloadMenus();
            TDateTime savedAt = kNoDateTime;
            m_versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
            LoadRemembered();
        }
    }
    // Runs on every path out of the editor, so the menus in use hold no sales-item references.
    ApplyMatSals(m_state.EditCategories(), TApplyMode::Expand, m_alert);
    m_state.CheckSwapUnassigned(TSwapDirection::Out);
    // Keeps the current category in range if categories were removed. With no categories left, it
    // is not touched.
    if (m_state.CategoryCount() > 0 && m_state.currentCategory >= m_state.CategoryCount())
        m_state.currentCategory = static_cast<std::uint8_t>(m_state.CategoryCount() - 1);
}

} // namespace zentova
