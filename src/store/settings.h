// The settings of this terminal while the program runs: loading and saving CFG and NSC, the
// working copy of the printers screen, the rules that depend on the terminal's role and the
// currency symbol. The settings screens' own rules are in settings_screens.h.
#pragma once

#include "common/exception.h"
#include "store/network_server_settings.h"
#include "store/settings_record.h"

#include <functional>
#include <string>

namespace zentova {

// The role the program was started in, as the shell decides it. A client started on the
// server's own computer (a handheld's instance) is a client.
enum class TTerminalRole { Standalone, NetworkServer, Client };

// The settings file was damaged and has been put aside; the program must end now, after showing
// the message, and the next start begins from the defaults.
ZENTOVA_EXCEPTION(ESettingsRepaired, Exception);

inline constexpr const char* kSettingsRepairedMessage =
    "Zentova had to repair your damaged Master Files, please start the program again after clicking OK.";

// What loading decides for the sign-in screen.
struct TSignInButtons {
    bool hideAdmin = false;
    bool showExit = false;
};

// Whether the network-server screen is showing; it keeps the admin background's switch unsaved.
enum class TServerScreen { Hidden, Shown };

class TSettings {
public:
    // Rebuilds the order list for a number of tables; the orders connect it.
    using TOrderListHook = std::function<void(int numberOfTables)>;
    // Tells the staff something that needs no answer.
    using TNotice = std::function<void(const std::string& text)>;

    explicit TSettings(TTerminalRole role = TTerminalRole::Standalone, std::string computerName = {});

    TTerminalRole Role() const { return m_role; }
    const std::string& ComputerName() const { return m_computerName; }
    void SetOrderListHook(TOrderListHook hook) { m_orderListHook = std::move(hook); }
    // Where LoadCfg reports values of the file that it had to bring into range.
    void SetNotice(TNotice notice) { m_notice = std::move(notice); }

    const TSettingsRecord& Record() const { return m_record; }
    // For changes that are saved later by the caller; Change saves at once.
    TSettingsRecord& Record() { return m_record; }
    // Applies an accepted change and saves CFG.
    void Change(const std::function<void(TSettingsRecord&)>& edit);

    // Fills the settings from CFG, or from the defaults when there is none, then applies the
    // rules of this terminal's role and rebuilds the order list. A damaged file is told and the
    // values that read as written are used, the others keep their defaults; a damaged printer
    // option block on the terminal that keeps the data folder puts the file aside and raises
    // ESettingsRepaired instead (a client leaves the file to that terminal and goes on). The
    // settings stay as they were when loading fails. Values out of their range (ClampSettingRanges) are
    // brought into it and reported through the notice.
    void LoadCfg();
    // Rewrites CFG with every field, in the newest form.
    void SaveCfg() const;
    // Copies CFG into its working copy CFG2 / copies CFG2 back over CFG and loads it.
    void VertCfg() const;
    void RevertCfg();

    TSignInButtons SignInButtons() const;

    // Sets the number of tables, saves, and rebuilds the order list for it.
    void ApplyNumberOfTables(std::uint8_t numberOfTables);

    // The admin background: a picture the user chose (its path and average colour), and
    // switching it off, which is not saved while the network-server screen shows.
    void SetBackgroundPicture(const std::string& path, std::uint32_t averageColour);
    void HideBackground(TServerScreen serverScreen);

    const TNetworkServerSettings& NetworkServer() const { return m_networkServer; }
    TNetworkServerSettings& NetworkServer() { return m_networkServer; }
    void LoadNSC();
    void SaveNSC() const;

    // The store's currency symbol: the first character of the locale's, else of the manager's
    // choice (currency.cfg in the data folder), else of the locale's currency code, else "$".
    void SetupLocale();
    char CurrencySymbol() const { return m_currencySymbol; }
    // Whether the locale gives a symbol (the manager's choice is used only when it does not).
    bool LocaleHasCurrencySymbol() const { return m_localeHasCurrencySymbol; }
    // Stores the manager's choice and takes it up at once.
    void SetCurrencySymbolChoice(const std::string& symbol);

private:
    void RebuildOrderList() const;

    TTerminalRole m_role;
    std::string m_computerName;
    TOrderListHook m_orderListHook;
    TNotice m_notice;
    TSettingsRecord m_record;
    TNetworkServerSettings m_networkServer;
    char m_currencySymbol = '$';
    bool m_localeHasCurrencySymbol = false;
};

} // namespace zentova
