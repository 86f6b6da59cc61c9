// Loading, saving and numbering the versions of the sales menu.
#include "sales/menu_versions.h"

#include "sales/menu_file.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/record_io.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <optional>

namespace zentova {

namespace {

// The locale's long time format without its time-zone field, which a stored time never has.
QString LongTimeFormat(const QLocale& locale)
{
    // The loop copies the format and drops each unquoted 't'. Quote characters are kept, and they
    // toggle whether a 't' counts as literal text. For example, "h:mm:ss AP t" becomes "h:mm:ss AP
    // ", and trimming removes the trailing space.
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar character : format) {
        if (character == u'\'')
            quoted = !quoted;
        if (quoted || character != u't')
            kept += character;
    }
    return kept.trimmed();
}

// A save never drops a version that still reads: a damaged file is kept as a copy, and rewritten
// with every block that reads (with its true length) before the new version is appended.
// The highest number a version can have: the one after it would be 0.
constexpr std::uint32_t kNoNextVersion = 0xFFFFFFFF;
// A block's version, save time and body length before its body.
constexpr std::uint64_t kMenuBlockHeadSize = 4 + 8 + 4;

// The file must scan as damaged, because damaged.front() needs at least one span. The whole file
// is read into memory first because OpenRewrite empties it, and every body kept is then copied
// from that snapshot.
void MendMenuFile(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    TMenuFileIndex index;
    {
        TFileChannel file;
        file.OpenRead(path);
        index = ScanMenuFile(file);
        // The scanning channel is closed before the report is made and the file is rewritten.
        file.Close();
    }
    // The offset reported is the first damaged byte of the old file, so it is taken before the
    // rewrite changes the layout.
    ReportDamagedFile(path, index.damaged.front().start,
                      "The menu is saved in a file that keeps the " + std::to_string(index.blocks.size()) +
                          " versions that could be read.");
    TFileChannel file;
    file.OpenRewrite(path);
    // The old header version is written back unchanged; SaveMenus overwrites it after appending
    // the new block.
    blockwriteinteger(file, static_cast<std::int32_t>(index.headerVersion));
    for (const TMenuBlock& block : index.blocks) {
        blockwriteinteger(file, static_cast<std::int32_t>(block.version));
        blockwritedatetime(file, block.savedAt);
        // The index's length is written here, which for a block with a wrong length field is the
        // body's true length. Skipped bytes and an unfinished tail are not copied.
        blockwriteinteger(file, static_cast<std::int32_t>(block.bodyLength));
        file.Write(bytes.data() + block.bodyPosition, block.bodyLength);
    }
    file.Close();
}

} // namespace

// The result is the version number, a space, then the locale's short date and the long time
// without its zone.
std::string MenuVersionText(const TMenuVersionEntry& entry)
{
    const auto parts = DecodeDateTime(entry.savedAt);
    const QLocale locale;
    const QString date = locale.toString(QDate(parts.year, parts.month, parts.day), QLocale::ShortFormat);
    const QString time =
        locale.toString(QTime(parts.hour, parts.minute, parts.second, parts.millisecond), LongTimeFormat(locale));
    return std::to_string(entry.version) + " " + (date + " " + time).toLatin1().toStdString();
}

// Only references are held, so `state` and `printers` must outlive this object.
TMenuVersions::TMenuVersions(tsmen& state, const TCategoryPrinters& printers)
    : m_state(state), m_printers(printers)
{
}

// This is version 0: "Unused Items" alone, on the printer choice that does not print.
void TMenuVersions::LoadDefaults()
{
    m_state.AddMenu(kUnusedItemsName, TCategoryKind::Normal, m_printers.NoPrintingIndex());
    m_state.currentVersion = 0;
}

std::uint64_t TMenuVersions::LoadMenus(TDateTime& savedAt, const std::string& fileCode, std::int64_t version,
                                       TMakeDefault makeDefault, TListVersions listVersions)
{
    // The categories are released first, so every path below starts from an empty menu.
    m_state.UnloadMenus();
    if (listVersions == TListVersions::Yes)
        m_versionList.clear();
    savedAt = kNoDateTime;
    std::uint64_t end = 0;

    TFileChannel file;
    const std::string path = DynCompat(fileCode);
    // With no file, nothing is stored, so the highest version is 0 and the default menu is loaded.
    if (!file.OpenReadIfExists(path)) {
        m_highestVersion = 0;
        LoadDefaults();
    } else {
        const TMenuFileIndex index = ScanMenuFile(file);
        // A save that reached the disk but not its header still counts as stored. No save
        // numbers a version 4294967295 (the next would wrap round to 0): such a number is damage,
        // told, and does not count, so the next save follows the highest real version.
        std::optional<std::uint64_t> outOfRange;
        // A header of 0xFFFFFFFF does not count toward the highest version and is reported at
        // offset 0.
        m_highestVersion = index.headerVersion == kNoNextVersion ? 0 : index.headerVersion;
        if (index.headerVersion == kNoNextVersion)
            outOfRange = 0;
        for (const auto& block : index.blocks) {
            // Only the first block numbered 0xFFFFFFFF is reported, at the start of its 16-byte
            // header.
            if (block.version == kNoNextVersion && !outOfRange)
                outOfRange = block.bodyPosition - kMenuBlockHeadSize;
            // For example, a header of 7 with blocks 5 and 9 gives a highest version of 9.
            if (block.version != kNoNextVersion)
                m_highestVersion = std::max(m_highestVersion, block.version);
            if (listVersions == TListVersions::Yes)
                m_versionList.push_back({block.version, block.savedAt});
        }
        // m_toldDamage keeps the same offset from being reported twice in one run. The file is
        // closed while the report is shown and reopened afterwards; the later Seek restores the
        // position.
        if (outOfRange && m_toldDamage != *outOfRange) {
            m_toldDamage = *outOfRange;
            file.Close();
            ReportDamagedFile(path, *outOfRange,
                              "It names menu version 4294967295, after which no version can be numbered; the next "
                              "menu saved is numbered " + std::to_string(m_highestVersion + 1) + ".");
            file.OpenRead(path);
        }
        if (index.blocks.empty()) {
            LoadDefaults();
        } else {
            // The default is the last block in file order, which is the one saved last, not
            // necessarily the one with the highest number.
            auto chosen = index.blocks.end() - 1;
            if (version != kLatestVersion) {
                const auto found = std::find_if(index.blocks.begin(), index.blocks.end(),
                                                [&](const TMenuBlock& block) { return block.version == version; });
                if (found != index.blocks.end())
                    chosen = found;
                else if (m_notice)
                    m_notice("Menu version " + std::to_string(version) + " is not available; the latest version, " +
                             std::to_string(chosen->version) + ", has been loaded instead.");
            }
            file.Seek(chosen->bodyPosition);
            ReadMenuBody(file, m_state);
            // This runs only after the body is read, so the categories beyond 250 are already in
            // the state when they are dropped.
            LimitCategories(chosen->version);
            // `end` is where the body's markers stopped; when it differs from the block's end, the
            // rest of the body could not be read.
            end = file.Position();
            // A body whose markers end before its length: the rest of it could not be read.
            if (end != chosen->End() && m_toldDamage != end) {
                m_toldDamage = end;
                file.Close();
                ReportDamagedFile(path, end,
                                  "Menu version " + std::to_string(chosen->version) +
                                      " is loaded as far as it could be read.");
            }
            savedAt = chosen->savedAt;
            m_state.currentVersion = chosen->version;
        }
        file.Close();
        // The damage found by the scan is reported only when its first offset has not already been
        // reported.
        if (!index.Intact() && m_toldDamage != index.damaged.front().start) {
            m_toldDamage = index.damaged.front().start;
            ReportDamagedFile(path, *m_toldDamage,
                              "Every menu version that could be read is still offered (" +
                                  std::to_string(index.blocks.size()) + " in all).");
        }
    }
    if (makeDefault == TMakeDefault::Yes)
        m_defaultVersion = m_state.currentVersion;
    // "Unused Items" is held aside only after the load. The first category becomes current.
    m_state.CheckSwapUnassigned(TSwapDirection::Out);
    m_state.currentCategory = 0;
    return end;
}

// The caller must leave the channel on a block header. This overload leaves the highest version,
// the version list, the category limit and "Unused Items" as they are.
std::uint64_t TMenuVersions::LoadMenus(TDateTime& savedAt, TFileChannel& openFile, TMakeDefault makeDefault)
{
    m_state.UnloadMenus();
    const TMenuBlock block = ReadMenuBlockHeader(openFile);
    savedAt = block.savedAt;
    ReadMenuBody(openFile, m_state);
    m_state.currentVersion = block.version;
    if (makeDefault == TMakeDefault::Yes)
        m_defaultVersion = m_state.currentVersion;
    return openFile.Position();
}

// For example, 253 categories ending in "Unused Items" give 252 sellable ones; indexes 250 and 251
// are erased and "Unused Items" stays last.
void TMenuVersions::LimitCategories(std::uint32_t version)
{
    const TCategoryList& categories = m_state.Categories();
    const bool unusedLast = !categories.empty() && categories.back().name == kUnusedItemsName;
    const std::size_t sellable = categories.size() - (unusedLast ? 1 : 0);
    if (sellable <= kMaxSellableCategories)
        return;
    TCategoryList& edited = m_state.EditCategories();
    edited.erase(edited.begin() + kMaxSellableCategories, edited.begin() + static_cast<std::ptrdiff_t>(sellable));
    if (m_notice)
        m_notice("Menu version " + std::to_string(version) + " holds " + std::to_string(sellable) +
                 " categories, but at most " + std::to_string(kMaxSellableCategories) +
                 " can be sold: the last " + std::to_string(sellable - kMaxSellableCategories) +
                 " are left out. The menu file still holds them.");
}

void TMenuVersions::SaveMenus(TListVersions listVersions, TDateTime savedAt)
{
    // EditMenus runs first so that the block is written under a number above every stored one.
    EditMenus();
    const std::uint32_t previousHighest = m_highestVersion;
    const std::uint32_t version = std::max(m_highestVersion, m_state.currentVersion);

    TFileChannel file;
    const std::string path = DynCompat(kMenuFileCode);
    file.OpenAppend(path);
    // A damaged file is rewritten with its readable blocks before anything is appended.
    if (file.FileSize() >= kMenuFileHeaderSize && !ScanMenuFile(file).Intact()) {
        file.Close();
        MendMenuFile(path);
        file.OpenAppend(path);
    }
    if (file.FileSize() < kMenuFileHeaderSize) {
        file.Truncate(0);
        blockwriteinteger(file, static_cast<std::int32_t>(previousHighest));
    } else {
        const TMenuFileIndex index = ScanMenuFile(file);
        // Bytes after the last complete block belong to an unfinished save and are cut, so the new
        // block follows a whole one.
        if (index.completeEnd < file.FileSize())
            file.Truncate(index.completeEnd);
        file.Seek(index.completeEnd);
    }
    WriteMenuBlock(file, m_state.currentVersion, savedAt, m_state.Categories());
    // The flush comes before the header is written, so the header never names a block that is not
    // yet on disk.
    file.Flush();
    file.Seek(0);
    blockwriteinteger(file, static_cast<std::int32_t>(version));
    file.Close();

    // The saved version is now the highest, so IsModified is false until the next edit.
    m_highestVersion = m_state.currentVersion;
    if (m_saveSettings)
        m_saveSettings(m_state.currentVersion);
    if (listVersions == TListVersions::Yes)
        m_versionList.push_back({m_state.currentVersion, savedAt});
}

bool TMenuVersions::CheckLoadUpdate(std::uint32_t version, TMakeDefault makeDefault)
{
    // When the number is already current, nothing is reloaded. A number the file does not hold
    // still loads the newest version and returns true.
    if (version == m_state.currentVersion)
        return false;
    UnloadMenus();
    TDateTime savedAt = kNoDateTime;
    LoadMenus(savedAt, kMenuFileCode, version, makeDefault, TListVersions::Yes);
    return true;
}

void TMenuVersions::EditMenus()
{
    // For example, with highest 7 and current 7, both the current and default versions become 8. A
    // current 8 stays 8, so repeated edits share one number. A current of 0xFFFFFFFF is always
    // renumbered.
    if (m_highestVersion >= m_state.currentVersion || m_state.currentVersion == kNoNextVersion) {
        m_state.currentVersion = m_highestVersion + 1;
        m_defaultVersion = m_state.currentVersion;
    }
}

// Gives one text per listed version, in list order.
std::vector<std::string> TMenuVersions::VersionTexts() const
{
    std::vector<std::string> texts;
    texts.reserve(m_versionList.size());
    for (const auto& entry : m_versionList)
        texts.push_back(MenuVersionText(entry));
    return texts;
}

} // namespace zentova
