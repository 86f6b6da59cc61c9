// The "Network Server" screen (Serv): entering it starts the terminal network's server, leaving
// it stops the server in order and saves what the clients changed. It shows the server's status,
// the connected terminals, the system load and the packet counter with its speed slider, and on
// its "PDAs" tab the handheld server: started and stopped there, its port and its addresses.
#pragma once

#include "common/screen.h"
#include "net/handheld_addresses.h"
#include "net/system_load.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace zentova {

class TClickArea;
class TSettings;
class TTerminalNetwork;

inline constexpr const char* kServerScreenTitle = "Network Server";
inline constexpr int kServerPanelWidth = 560;
// The panel's height with the statistics hidden, and shown.
inline constexpr int kServerPanelHeight = 370;
inline constexpr int kServerPanelFullHeight = 500;

// "Desktop primary server online on port 51000 with 3 connections."
std::string ServerStatusText(int port, std::size_t clients);
// "Failed to initialize primary server on port 51000."
std::string ServerFailedText(int port);

struct TServScreenParts {
    TScreenNavigator* flow = nullptr;
    TTerminalNetwork* network = nullptr;
    TSettings* settings = nullptr;
    // The port to listen on and the key of the network.
    std::function<int()> port;
    std::function<std::string()> key;
    // The handheld server: started on the port (0: any free one), which is set to the port
    // bound; false, with the server off, when the port cannot be used.
    std::function<bool(int& port)> startHandheld;
    std::function<void()> stopHandheld;
    // The bound on handhelds served at once (the tab's "Handhelds:" box), given when the screen
    // opens and whenever it changes.
    std::function<void(int limit)> handheldLimit;
    // Who may bump the kitchen display's cards (the tab's "Kitchen bump:" box as typed), given
    // when the screen opens and whenever the box is left changed.
    std::function<void(const std::string& addresses)> kitchenBumpAddresses;
    // The port the port box shows when the screen opens; the settings' port when not set.
    std::function<int()> handheldPort;
    // Opens an address in the desktop's browser.
    std::function<void(const std::string& url)> openInBrowser;
    // The addresses a handheld can use (asked on a worker); the machine's own when not set.
    std::function<std::vector<std::string>()> handheldAddresses;
    // After the server stopped: save the stock and the settings, sign every user out.
    std::function<void()> saveAfterStop;
    // Where the marker file lives while the server runs.
    std::function<std::string()> runMarkerPath;
    // The state of shipping to the head office's database in words (last shipped, how far
    // behind, the last error), for the "Head Office" tab; the tab is left out when not set.
    std::function<std::string()> shippingState;
};

class TServScreen : public TScreen {
public:
    TServScreen(TServScreenParts parts, QWidget* owner);
    ~TServScreen() override;

    QWidget* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

    // "Disconnect": back to the main menu, which stops the server.
    void Disconnect();
    // "Show Statistics" / "Hide Statistics".
    void ToggleStatistics();
    bool Serving() const { return m_serving; }
    int StatusInterval() const { return m_statusTimer.interval(); }

    // The handheld server (StartHTMLServer / StopHTMLServer with the tab's controls), and
    // servministartClick: "Start" starts, anything else stops.
    void StartHandheld();
    void StopHandheld();
    void StartStopHandheld();
    bool HandheldRunning() const { return m_handheldRunning; }
    // ServAddrTimerTimer: the first address of the list on the address label, or the note
    // that the server runs without one.
    void AddressTimerTick();
    // servtestareaClick and servminiaddrlabClick: the address label's address in the browser.
    void OpenAddress();

private:
    void BuildSummaryPage(QWidget* page);
    void BuildDesktopsPage(QWidget* page);
    void BuildPdaPage(QWidget* page);
    void BuildPerformancePage(QWidget* page);
    void ShowShippingState();
    void BuildStatisticsPart();
    void StatusTick();
    void StatisticsTick();
    void SampleLoad();
    void SpeedChanged(int position);
    void StopServing();
    void ShowHandheldState(bool running);
    void ShowAddresses(const std::vector<std::string>& urls);
    void StopAddressThread();
    void HandheldLimitChanged(int limit);
    void KitchenBumpAddressesChanged();

    TServScreenParts m_parts;
    QWidget* m_panel;
    QLabel* m_status;
    QTabWidget* m_pages;
    QLabel* m_desktop;
    QLabel* m_pda;
    QLabel* m_load;
    QLabel* m_sessions;
    QLabel* m_shipping = nullptr;
    QLineEdit* m_port;
    QListWidget* m_clients;
    QPushButton* m_pdaStart;
    QLabel* m_pdaStartLabel;
    QLabel* m_pdaStatus;
    QLineEdit* m_pdaPort;
    QSpinBox* m_pdaLimit;
    QLineEdit* m_kitchenBump;
    TClickArea* m_pdaArea;
    TClickArea* m_pdaAddress;
    QListWidget* m_pdaAddresses;
    TClickArea* m_pdaTest;
    QTimer m_addressTimer;
    TUpdatePDAAddressThread* m_addressThread = nullptr;
    bool m_handheldRunning = false;
    int m_handheldStarts = 0;
    // The staff's choice (the settings' switch): run the handheld server with the screen.
    bool m_handheldWanted = true;
    QProgressBar* m_loadBar;
    QSlider* m_speed;
    QProgressBar* m_packets;
    QLabel* m_warning;
    QPushButton* m_disconnect;
    TClickArea* m_statisticsArea;
    QWidget* m_statistics;
    QLabel* m_statisticsText;
    QTimer m_statusTimer;
    QTimer m_statisticsTimer;
    QTimer m_loadTimer;
    TSystemLoad m_systemLoad;
    std::size_t m_lastClientCount = 0;
    bool m_serving = false;
    int m_listenPort = 0;
};

} // namespace zentova
