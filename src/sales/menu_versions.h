// Which menu version a terminal has loaded, which it restores after showing an old one, and the
// highest one stored: loading and saving versions of the menu file "SET" into the sales state.
// The layout of the file is menu_file.h; the categories themselves are sales_state.h.
#pragma once

#include "common/date_time.h"
#include "sales/category_printers.h"
#include "sales/sales_state.h"
#include "store/file_channel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <vector>

namespace zentova {

// The version argument that asks for the newest version of the file.
inline constexpr std::int64_t kLatestVersion = -1;
// Order lines name their category by a byte whose values from 250 up are markers (253 the new
// lines, 254 a discount), so a menu sells at most 250 categories; "Unused Items", held aside
// while selling, may follow them.
inline constexpr std::size_t kMaxSellableCategories = 250;

enum class TMakeDefault { No, Yes };
enum class TListVersions { No, Yes };

// One stored version as the version list holds it.
struct TMenuVersionEntry {
    std::uint32_t version = 0;
    TDateTime savedAt = kNoDateTime;

    bool operator==(const TMenuVersionEntry&) const = default;
};

// The version number, " " and the saved-at date and time in the locale's short date and long
// time formats.
std::string MenuVersionText(const TMenuVersionEntry& entry);

class TMenuVersions {
public:
    // Records `currentVersion` as the settings' menu version in use and saves the settings.
    using TSettingsSaver = std::function<void(std::uint32_t currentVersion)>;
    // Tells the user something that needs no answer.
    using TNotice = std::function<void(const std::string& text)>;

    // Works on `state` (owned by the caller); a new menu's "Unused Items" prints on the last of
    // `printers`' choices.
    TMenuVersions(tsmen& state, const TCategoryPrinters& printers);

    void SetSettingsSaver(TSettingsSaver saver) { m_saveSettings = std::move(saver); }
    void SetNotice(TNotice notice) { m_notice = std::move(notice); }

    // Loads version `version` (kLatestVersion for the newest) of the file of code `fileCode` into
    // the sales state and returns the file position after its body; `savedAt` gets the version's
    // saved-at. A missing file (or one without a complete block) gives "Unused Items" alone as
    // version 0. A version the file does not hold loads the newest one and the user is told, as
    // when the version holds more categories than can be sold (those beyond are left out).
    // Afterwards "Unused Items" is held aside and the first category is current.
    std::uint64_t LoadMenus(TDateTime& savedAt, const std::string& fileCode, std::int64_t version,
                            TMakeDefault makeDefault, TListVersions listVersions);
    // Loads the block at `openFile`'s position (the reports walk the file themselves) and returns
    // the position after its body. "Unused Items" stays in the list; the current category stays.
    std::uint64_t LoadMenus(TDateTime& savedAt, TFileChannel& openFile, TMakeDefault makeDefault);

    // Appends the categories of the sales state as a new version of "SET" (numbered by
    // EditMenus), then saves the settings. The block reaches the disk before the header names
    // it, and an unfinished block left by an earlier save is cut off first, so a save cut short
    // never costs an older version.
    void SaveMenus(TListVersions listVersions, TDateTime savedAt);

    // Releases the categories ("Unused Items" is taken back first).
    void UnloadMenus() { m_state.UnloadMenus(); }

    // Loads `version` of "SET" (listing the versions) unless it is already the current one.
    // True when it loaded.
    bool CheckLoadUpdate(std::uint32_t version, TMakeDefault makeDefault);

    // Marks the menu modified: a menu that was saved as it is gets the next free number as its
    // current and default version.
    void EditMenus();
    // Changed since it was loaded or saved: the current version is above every stored one.
    bool IsModified() const { return m_state.currentVersion > m_highestVersion; }

    std::uint32_t HighestVersion() const { return m_highestVersion; }
    std::uint32_t DefaultVersion() const { return m_defaultVersion; }
    const std::vector<TMenuVersionEntry>& VersionList() const { return m_versionList; }
    std::vector<std::string> VersionTexts() const;

private:
    void LoadDefaults();
    void LimitCategories(std::uint32_t version);

    tsmen& m_state;
    const TCategoryPrinters& m_printers;
    std::uint32_t m_highestVersion = 0;
    std::uint32_t m_defaultVersion = 0;
    std::vector<TMenuVersionEntry> m_versionList;
    TSettingsSaver m_saveSettings;
    TNotice m_notice;
    // The damage of the menu file already told in this run (its first damaged byte).
    std::optional<std::uint64_t> m_toldDamage;
};

} // namespace zentova
