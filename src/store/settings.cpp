// Loading and saving the settings files through the data folder's file channel.
#include "store/settings.h"

#include "common/number_locale.h"
#include "store/currency_symbol.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/setting_ranges.h"
#include "store/settings_file.h"

#include <QLocale>

namespace zentova {

namespace {

constexpr const char* kCfg = "CFG";
constexpr const char* kCfgCopy = "CFG2";
constexpr const char* kNsc = "NSC";

} // namespace

TSettings::TSettings(TTerminalRole role, std::string computerName)
    : m_role(role), m_computerName(std::move(computerName))
{
}

void TSettings::Change(const std::function<void(TSettingsRecord&)>& edit)
{
    edit(m_record);
    SaveCfg();
}

void TSettings::LoadCfg()
{
    TSettingsRecord loaded;
    TFileChannel file;
    const std::string path = DynCompat(kCfg);
    if (file.OpenReadIfExists(path)) {
        loaded = SettingsReadDefaults(m_record);
        bool damaged = false;
        try {
            ReadSettingsFileInto(file, loaded);
        } catch (const EInOutError&) {
            // A printer option block that cannot be read is an EInOutError as well.
            damaged = true;
        }
        file.Close();
        if (damaged) {
            // Values read before the failure may have been read out of place: the file is read
            // again field by field, and only those that read as the program writes them stand.
            loaded = SettingsReadDefaults(m_record);
            TFileChannel again;
            again.OpenRead(path);
            const TCheckedSettingsRead read = ReadSettingsFileChecked(again, loaded);
            again.Close();
            // A client leaves the file to the server terminal and goes on with what read.
            if (read.inPrinterOptions && KeepsDataFolder()) {
                MoveDamagedFile(path);
                throw ESettingsRepaired(kSettingsRepairedMessage);
            }
            ReportDamagedFile(path, read.stoppedAt,
                              "The settings read before that point are used and the others keep their defaults.");
        }
    }
    const std::vector<std::string> clamped = ClampSettingRanges(loaded);
    m_record = std::move(loaded);
    if (m_notice)
        for (const std::string& message : clamped)
            m_notice(message);

    // The server's own name is what clients find in their copies of this file.
    if (m_role == TTerminalRole::NetworkServer) {
        m_record.serverHostName = m_computerName;
        SaveCfg();
    }
    RebuildOrderList();
}

void TSettings::SaveCfg() const
{
    TFileChannel file;
    file.OpenRewrite(DynCompat(kCfg));
    WriteSettingsFile(file, m_record);
    file.Close();
}

void TSettings::VertCfg() const
{
    LogicalCopyFile(kCfg, kCfgCopy);
}

void TSettings::RevertCfg()
{
    LogicalCopyFile(kCfgCopy, kCfg);
    LoadCfg();
}

TSignInButtons TSettings::SignInButtons() const
{
    const bool client = m_role == TTerminalRole::Client;
    return {client, client};
}

void TSettings::ApplyNumberOfTables(std::uint8_t numberOfTables)
{
    m_record.numberOfTables = numberOfTables;
    SaveCfg();
    RebuildOrderList();
}

void TSettings::SetBackgroundPicture(const std::string& path, std::uint32_t averageColour)
{
    m_record.backgroundPicture = path;
    m_record.mainWindowColour = averageColour;
    SaveCfg();
}

void TSettings::HideBackground(TServerScreen serverScreen)
{
    m_record.showBackground = false;
    if (serverScreen == TServerScreen::Hidden)
        SaveCfg();
}

void TSettings::LoadNSC()
{
    m_networkServer = ReadNetworkServerSettings(DynCompat(kNsc));
}

void TSettings::SaveNSC() const
{
    WriteNetworkServerSettings(DynCompat(kNsc), m_networkServer);
}

void TSettings::SetupLocale()
{
    const std::string localeSymbol = zentova::CurrencySymbol();
    const std::string localeCode = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode).toLatin1().toStdString();
    const std::string chosen = LoadCurrencySymbolChoice(DynCompat(kCurrencySymbolFile));
    m_localeHasCurrencySymbol = !localeSymbol.empty() && ChooseCurrencySymbol(localeSymbol, {}, {}) == localeSymbol.front();
    m_currencySymbol = ChooseCurrencySymbol(localeSymbol, chosen, localeCode);
}

void TSettings::SetCurrencySymbolChoice(const std::string& symbol)
{
    SaveCurrencySymbolChoice(DynCompat(kCurrencySymbolFile), symbol);
    SetupLocale();
}

void TSettings::RebuildOrderList() const
{
    if (m_orderListHook)
        m_orderListHook(m_record.numberOfTables);
}

} // namespace zentova
