// The terminal program in this process for the benchmarks that drive its screens.
#pragma once

#include "alert_dismisser.h"

#include "common/screen_code.h"
#include "sales/sales_state.h"
#include "sales/ui/sale_menu_buttons.h"
#include "sales/ui/sale_screen.h"
#include "shell/module_profile.h"
#include "shell/run_mode.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "store/data_store.h"
#include "store/user_activity_log.h"
#include "store/users.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>

namespace zentova::bench {

// The terminal program in this process, started on the small sample shop, with alerts
// dismissed as they come up (the sale screen's road has none). `prepare` runs with the data
// folder in place before the program starts: to change its hooks or data files.
class TBenchTerminal {
public:
    explicit TBenchTerminal(const std::filesystem::path& root,
                            const std::function<void(TTerminalHooks&)>& prepare = {})
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QString::fromStdString((root / "run").string())));
        QDir().mkpath(QString::fromStdString((root / "run").string()));
        m_store = std::make_unique<TDataStore>((root / "program/").string(), (root / "temp").string());
        TDataStore::SetCurrent(m_store.get());
        TTerminalHooks hooks;
        hooks.ErrorHandling = TErrorHandlingScope::None;
        hooks.EndProgram = [] {};
        if (prepare)
            prepare(hooks);
        const auto profile = ReadModuleProfile(DynCompat("BLD"));
        m_main = std::make_unique<Tmfrm>(ParseRunMode({}), profile.value_or(TModuleProfile{}), m_log, std::move(hooks));
        if (!m_main->Create())
            return;
        m_main->StartAfterCreation();
        m_main->show();
        QDeadlineTimer deadline(20000);
        // The first main menu starts a backup, which holds screen changes until it is done.
        const auto& backupRunning = m_main->Flow().Hooks().BackupRunning;
        while ((m_main->Flow().CurrentScreen() == TScreenCode::Void || (backupRunning && backupRunning()))
               && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }
    ~TBenchTerminal()
    {
        m_main.reset();
        QCoreApplication::processEvents();
        TDataStore::SetCurrent(nullptr);
    }

    Tmfrm& Main() { return *m_main; }
    bool Started() const { return m_main && m_main->Flow().CurrentScreen() != TScreenCode::Void; }

    // The hooks of a server terminal that serves handhelds: the ports of its settings, no browser.
    static void ServerHooks(TTerminalHooks& hooks)
    {
        hooks.NetworkPort = [] { return 0; };
        hooks.HandheldPort = [] { return 0; };
        hooks.HandheldAddresses = [] { return std::vector<std::string>{}; };
        hooks.OpenInBrowser = [](const std::string&) {};
    }
    // The "Network Server" screen with its handheld server on (a shop whose settings leave it off
    // gets its "Start" button): the handheld port, or 0.
    int ServeHandhelds()
    {
        if (!Started() || !m_main->ChangeScreen(TScreenCode::Serv))
            return 0;
        if (m_main->HandheldServerPort() == 0)
            Click("servministartbtn");
        return m_main->HandheldServerPort();
    }
    // "Disconnect": the server screen ends, and with it the handheld server and its instances.
    void EndServing() { Click("servdisbtn"); }

    // The first waiter signs in and opens table 3.
    bool OpenTable3()
    {
        if (m_main->Flow().CurrentScreen() != TScreenCode::Login && !m_main->ChangeScreen(TScreenCode::Login))
            return false;
        m_main->Users().SignIn(0);
        if (!m_main->ChangeScreen(TScreenCode::Table))
            return false;
        auto* table = m_main->findChild<QAbstractButton*>("tabtable3btn");
        if (!table)
            return false;
        table->click();
        return m_main->Flow().CurrentScreen() == TScreenCode::Sales;
    }
    QAbstractButton* ItemButton(const char* caption) const
    {
        return m_main->findChild<QAbstractButton*>(caption);
    }
    // Touches the item on the sale screen, showing its category first (the drinks are in two);
    // false when the menu has no such item.
    bool Touch(const char* caption)
    {
        QAbstractButton* item = ItemButton(caption);
        if (!item)
            return false;
        for (std::size_t category = 0; category < m_main->Sales().CategoryCount(); ++category)
            for (const auto& candidate : m_main->Sales().Category(category).items)
                if (candidate.caption == caption)
                    m_main->SaleScreen().Buttons().ChangeMenu(static_cast<std::uint8_t>(category));
        item->click();
        return true;
    }

private:
    static void Click(const char* name)
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* button = window->findChild<QAbstractButton*>(name)) {
                button->click();
                QCoreApplication::processEvents();
                return;
            }
    }

    std::unique_ptr<TDataStore> m_store;
    TUserActivityLog m_log;
    bench::TAlertDismisser m_dismiss;
    std::unique_ptr<Tmfrm> m_main;
};

} // namespace zentova::bench
