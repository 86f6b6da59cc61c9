// The network server screen: starting and stopping the server in order, and its timers.
#include "net/ui/server_screen.h"

#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/shell_windows.h"
#include "common/sync_terminate.h"
#include "net/terminal_network.h"
#include "store/data_store.h"
#include "store/handheld_limit.h"
#include "kitchen/kitchen_bump_addresses.h"
#include "store/settings.h"
#include "store/ui/edit_panel.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <cstdio>

namespace zentova {

namespace {

// The status check first runs every 100 ms. Each check that finds the same client count adds 100
// ms, up to once a second, so nine unchanged checks take it from 100 to 1000. A change in the
// count drops it back to 100.
constexpr int kStatusFirstMs = 100;
constexpr int kStatusStepMs = 100;
constexpr int kStatusLastMs = 1000;
constexpr int kStatisticsMs = 100;
constexpr int kLoadSampleMs = 1000;
constexpr int kAddressTimerMs = 5000;
constexpr int kHighestPort = 65535;

// The button's text also holds state: StartStopHandheld and StatisticsTick compare it with
// kPdaStart and kPdaStop, so changing these strings changes what the button does.
constexpr const char* kPdaStart = "Start";
constexpr const char* kPdaStop = "Stop";
constexpr const char* kPdaServerSuffix = " PDA Server";
constexpr const char* kPdaOffline = "PDA secondary server offline.";
constexpr const char* kPdaNoAddress = "PDA secondary server also online.";
constexpr const char* kPdaServerCaption = "PDA server:";

// The port in the port box (its digits); -1 when it holds none that a server could use.
int PortInBox(const QLineEdit& box)
{
    // Non-digits are skipped, so "51 000" gives 51000.
    QString digits;
    for (const QChar c : box.text()) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    bool ok = false;
    // More than five digits would overflow toInt's range check long before 65535 matters, so they
    // are refused outright. An empty box fails toInt, leaving ok false. "0" passes as port 0,
    // which startHandheld takes as any free port.
    const int port = digits.size() <= 5 ? digits.toInt(&ok) : -1;
    return ok && port <= kHighestPort ? port : -1;
}

// An area says what it shows: its accessible name follows its text.
void ShowAreaText(TClickArea& area, const char* text)
{
    // Both are set together so a screen reader hears the area's current text rather than its first
    // one.
    area.setText(text);
    area.setAccessibleName(text);
}

QLabel* AddValue(QWidget* parent, const char* name, QRect place)
{
    // A bold label with no text yet; the timers and state changes fill it in later.
    QLabel* label = AddLabel(parent, name, QString(), place);
    label->setStyleSheet("font-weight: bold");
    return label;
}

} // namespace

std::string ServerStatusText(int port, std::size_t clients)
{
    return "Desktop primary server online on port " + std::to_string(port) + " with " + std::to_string(clients) +
           " connections.";
}

std::string ServerFailedText(int port)
{
    return "Failed to initialize primary server on port " + std::to_string(port) + ".";
}

TServScreen::TServScreen(TServScreenParts parts, QWidget* owner)
    : TScreen(TScreenCode::Serv), m_parts(std::move(parts)), m_panel(new QWidget(owner))
{
    m_panel->setObjectName("servpanel");
    m_panel->resize(kServerPanelWidth, kServerPanelHeight);
    m_panel->hide();
    // The panel stays hidden until Enter hands it to the shell window; every child below is owned
    // by the panel and goes with it.
    m_status = AddLabel(m_panel, "servstatuslab", "Disconnected", {16, 12, 528, 22});
    m_pages = new QTabWidget(m_panel);
    m_pages->setObjectName("servpages");
    m_pages->setGeometry(16, 40, 528, 210);
    const char* const names[] = {"Summary", "Desktops", "PDAs", "Performance"};
    QWidget* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget();
        m_pages->addTab(pages[i], names[i]);
    }
    BuildSummaryPage(pages[0]);
    BuildDesktopsPage(pages[1]);
    BuildPdaPage(pages[2]);
    BuildPerformancePage(pages[3]);

    AddLabel(m_panel, "servslowlab", "Slow + Safe", {16, 262, 100, 22});
    m_speed = new QSlider(Qt::Horizontal, m_panel);
    m_speed->setObjectName("servspeedbar");
    m_speed->setAccessibleName("Speed");
    m_speed->setRange(0, TNetworkServerSettings::kMaxSpeed);
    m_speed->setGeometry(120, 262, 300, 22);
    AddLabel(m_panel, "servfastlab", "Fast + Unsafe", {428, 262, 116, 22});
    m_packets = new QProgressBar(m_panel);
    m_packets->setObjectName("servpacketsbar");
    m_packets->setAccessibleName("Packets");
    m_packets->setRange(0, TNetworkServerSettings::kMaxSpeed);
    m_packets->setTextVisible(false);
    m_packets->setGeometry(120, 290, 300, 14);
    m_warning = AddLabel(m_panel, "servwarnlab", "Possible Data Loss", {428, 286, 116, 22});
    m_warning->setStyleSheet("color: #b00000");
    // Moving the slider passes the new position on to the sync at once; the settings only store it
    // when the server stops.
    QObject::connect(m_speed, &QSlider::valueChanged, m_panel, [this](int position) { SpeedChanged(position); });

    m_statisticsArea = AddLink(m_panel, "servstatsarea", "Show Statistics", {16, 328, 160, 22});
    QObject::connect(m_statisticsArea, &TClickArea::clicked, m_panel, [this] { ToggleStatistics(); });
    m_disconnect = AddButton(m_panel, "servdisbtn", "Disconnect", {424, 322, 120, 32});
    QObject::connect(m_disconnect, &QPushButton::clicked, m_panel, [this] { Disconnect(); });
    BuildStatisticsPart();

    // Each timer uses the panel as context, so its callback cannot run once the panel is
    // destroyed.
    QObject::connect(&m_statusTimer, &QTimer::timeout, m_panel, [this] { StatusTick(); });
    QObject::connect(&m_statisticsTimer, &QTimer::timeout, m_panel, [this] { StatisticsTick(); });
    QObject::connect(&m_loadTimer, &QTimer::timeout, m_panel, [this] { SampleLoad(); });
    QObject::connect(&m_addressTimer, &QTimer::timeout, m_panel, [this] { AddressTimerTick(); });
}

TServScreen::~TServScreen()
{
    // The address thread's callbacks capture this, so the thread has to end before the screen's
    // members go away.
    StopAddressThread();
}

void TServScreen::BuildSummaryPage(QWidget* page)
{
    const char* const captions[] = {"Desktop:", "PDA:", "System Load:", "Total Sessions:"};
    const char* const names[] = {"servdesklab", "servpdalab", "servloadlab", "servsessionslab"};
    QLabel** values[] = {&m_desktop, &m_pda, &m_load, &m_sessions};
    for (int i = 0; i < 4; ++i) {
        // The caption's object name is the value's name plus "cap", e.g. "servdesklabcap".
        AddLabel(page, (std::string(names[i]) + "cap").c_str(), captions[i], {12, 10 + 28 * i, 130, 22});
        *values[i] = AddValue(page, names[i], {150, 10 + 28 * i, 200, 22});
    }
    TClickArea* all = AddLink(page, "servallarea", "Disconnect all and return to main menu.", {12, 130, 400, 22});
    QObject::connect(all, &TClickArea::clicked, m_panel, [this] { Disconnect(); });
}

void TServScreen::BuildDesktopsPage(QWidget* page)
{
    AddLabel(page, "servalonelab", "Server can't be disconnected on its own.", {12, 10, 400, 22});
    AddLabel(page, "servportcap", "Port:", {12, 40, 60, 22});
    m_port = new QLineEdit(page);
    m_port->setObjectName("servportbox");
    m_port->setAccessibleName("Port");
    m_port->setReadOnly(true);
    m_port->setGeometry(80, 40, 90, 22);
    m_clients = new QListWidget(page);
    m_clients->setObjectName("servclientsbox");
    m_clients->setAccessibleName("Desktops");
    m_clients->setGeometry(12, 70, 300, 90);
    m_clients->addItem("Coming soon...");
}

void TServScreen::BuildPdaPage(QWidget* page)
{
    m_pdaStartLabel = AddLabel(page, "servminilab", QString(kPdaStart) + kPdaServerSuffix, {12, 10, 170, 24});
    m_pdaStart = AddButton(page, "servministartbtn", kPdaStart, {190, 8, 90, 28});
    QObject::connect(m_pdaStart, &QPushButton::clicked, m_panel, [this] { StartStopHandheld(); });
    m_pdaStatus = AddValue(page, "servministatlab", {292, 10, 100, 24});
    m_pdaStatus->setText("Offline");
    AddLabel(page, "servminiportcap", "Port:", {12, 44, 50, 22});
    m_pdaPort = new QLineEdit(page);
    m_pdaPort->setObjectName("servminiportbox");
    m_pdaPort->setAccessibleName("PDA Port");
    m_pdaPort->setGeometry(66, 44, 90, 22);
    // Each handheld has a whole program instance of its own: at most this many at once.
    AddLabel(page, "servminimaxcap", "Handhelds:", {176, 44, 90, 22});
    m_pdaLimit = new QSpinBox(page);
    m_pdaLimit->setObjectName("servminimaxbox");
    m_pdaLimit->setAccessibleName("Handhelds At Most");
    m_pdaLimit->setRange(1, kMaxHandheldLimit);
    m_pdaLimit->setValue(kDefaultHandheldLimit);
    m_pdaLimit->setGeometry(270, 42, 70, 26);
    // Every step of the spin box saves the limit and passes it on, so it needs no separate
    // confirm.
    QObject::connect(m_pdaLimit, &QSpinBox::valueChanged, m_panel, [this](int limit) { HandheldLimitChanged(limit); });
    m_pdaArea = AddLink(page, "servdpdaarea", kPdaOffline, {12, 74, 260, 22});
    // Clicking the offline note acts like clicking Start/Stop.
    QObject::connect(m_pdaArea, &TClickArea::clicked, m_panel, [this] { ClickControl(m_pdaStart); });
    m_pdaAddress = AddLink(page, "servminiaddrlab", "", {276, 74, 236, 22});
    QObject::connect(m_pdaAddress, &TClickArea::clicked, m_panel, [this] { OpenAddress(); });
    m_pdaAddress->hide();
    m_pdaAddresses = new QListWidget(page);
    m_pdaAddresses->setObjectName("servaddrbox");
    m_pdaAddresses->setAccessibleName("PDA Addresses");
    m_pdaAddresses->setGeometry(12, 102, 372, 40);
    m_pdaTest = AddLink(page, "servtestarea", "Open in Browser", {392, 102, 120, 22});
    QObject::connect(m_pdaTest, &TClickArea::clicked, m_panel, [this] { OpenAddress(); });
    // Stays disabled until AddressTimerTick finds at least one address while the handheld server
    // runs.
    m_pdaTest->setEnabled(false);
    // The kitchen display's pages come from the same web server; these addresses may bump.
    AddLabel(page, "servkitchencap", "Kitchen bump:", {12, 150, 110, 22});
    m_kitchenBump = new QLineEdit(page);
    m_kitchenBump->setObjectName("servkitchenbumpbox");
    m_kitchenBump->setAccessibleName("Kitchen Bump Addresses");
    m_kitchenBump->setPlaceholderText("any address");
    m_kitchenBump->setGeometry(126, 150, 258, 22);
    // editingFinished also fires when focus leaves unchanged; KitchenBumpAddressesChanged compares
    // with the stored text and does nothing then.
    QObject::connect(m_kitchenBump, &QLineEdit::editingFinished, m_panel, [this] { KitchenBumpAddressesChanged(); });
}

void TServScreen::BuildPerformancePage(QWidget* page)
{
    AddLabel(page, "servperfcap", "System Load:", {12, 10, 130, 22});
    m_loadBar = new QProgressBar(page);
    m_loadBar->setObjectName("servloadbar");
    m_loadBar->setAccessibleName("System Load");
    m_loadBar->setRange(0, 100);
    m_loadBar->setGeometry(150, 12, 300, 18);
}

void TServScreen::BuildStatisticsPart()
{
    m_statistics = new QWidget(m_panel);
    m_statistics->setObjectName("servstatspanel");
    // The statistics sit right below the normal panel height, in the 130 pixels the panel gains
    // when ToggleStatistics shows them.
    m_statistics->setGeometry(16, kServerPanelHeight, 528, kServerPanelFullHeight - kServerPanelHeight - 10);
    m_statisticsText = AddLabel(m_statistics, "servstatslab", QString(), {0, 0, 528, 110});
    m_statisticsText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statistics->hide();
}

void TServScreen::Enter(TScreenCode)
{
    TSettings& settings = *m_parts.settings;
    settings.LoadNSC();
    m_speed->setValue(settings.NetworkServer().speed);
    SpeedChanged(m_speed->value());
    m_listenPort = m_parts.port();
    m_port->setText(QString::number(m_listenPort));
    m_handheldWanted = settings.NetworkServer().pdaServerEnabled;
    m_pdaPort->setText(QString::number(m_parts.handheldPort ? m_parts.handheldPort()
                                                            : settings.NetworkServer().pdaServerPort));
    {
        // The blocker keeps HandheldLimitChanged from running, so loading the stored limit does
        // not write it straight back. The callback below is still given the value once.
        const QSignalBlocker quiet(m_pdaLimit); // shown as stored, not stored again
        m_pdaLimit->setValue(LoadHandheldLimit(DynCompat(kHandheldLimitFile)));
    }
    if (m_parts.handheldLimit)
        m_parts.handheldLimit(m_pdaLimit->value());
    m_kitchenBump->setText(QString::fromLatin1(LoadKitchenBumpAddresses(DynCompat(kKitchenBumpAddressesFile))));
    if (m_parts.kitchenBumpAddresses)
        m_parts.kitchenBumpAddresses(m_kitchenBump->text().toLatin1().toStdString());
    // The panel is shown and the label set to "Connecting...". processEvents then paints it before
    // StartServer runs, which can take a while.
    ShellWindows().Interchange(m_panel, kServerScreenTitle);
    m_status->setText("Connecting...");
    QCoreApplication::processEvents();
    if (!m_parts.network->StartServer(m_listenPort, m_parts.key())) {
        // Changing screens from inside Enter would nest one screen change in another. The
        // zero-delay timer defers Disconnect until this change is over, and m_serving stays false
        // so Leave only resets the label.
        alertuser(ServerFailedText(m_listenPort), "System Error");
        // Back to the main menu once this change is over, as "Disconnect" does.
        QTimer::singleShot(0, m_panel, [this] { Disconnect(); });
        return;
    }
    m_serving = true;
    // The port actually listened on (a test may ask for any free one).
    m_listenPort = m_parts.network->Sync().ServerPort();
    m_port->setText(QString::number(m_listenPort));
    m_lastClientCount = 0;
    m_statusTimer.start(kStatusFirstMs);
    m_statisticsTimer.start(kStatisticsMs);
    m_loadTimer.start(kLoadSampleMs);
    // StopHandheld is still called when the server is not wanted, because it puts the PDA tab into
    // its offline state.
    if (m_handheldWanted)
        StartHandheld();
    else
        StopHandheld();
    m_addressTimer.start(kAddressTimerMs);
    // The ticks are run once by hand so the labels are filled before the first timer fires.
    StatusTick();
    AddressTimerTick();
    StatisticsTick();
    m_systemLoad.Sample();
    auto addresses = m_parts.handheldAddresses
                         ? m_parts.handheldAddresses
                         : std::function<std::vector<std::string>()>([] { return PDAAddressEntries(SystemAddressLookups()); });
    m_addressThread = new TUpdatePDAAddressThread(
        [this] { return TUpdatePDAAddressThread::TServerState{m_handheldRunning, PortInBox(*m_pdaPort), m_handheldStarts}; },
        std::move(addresses), [this](const std::vector<std::string>& urls) { ShowAddresses(urls); });
    m_addressThread->Resume();
    // The marker file exists only between a successful start and StopServing, which removes it
    // first.
    if (m_parts.runMarkerPath)
        Touch(m_parts.runMarkerPath());
}

bool TServScreen::Leave(TScreenCode)
{
    StopServing();
    m_panel->hide();
    return true;
}

void TServScreen::StopServing()
{
    // Leaving after a failed start lands here: nothing was started, so nothing is stopped or
    // saved.
    if (!m_serving) {
        m_status->setText("Disconnected");
        return;
    }
    if (m_parts.runMarkerPath)
        std::remove(m_parts.runMarkerPath().c_str());
    // The address thread and every timer are stopped before the server goes down, so no tick reads
    // a stopped network. processEvents then paints "Disconnecting...".
    StopAddressThread();
    m_addressTimer.stop();
    m_loadTimer.stop();
    m_statisticsTimer.stop();
    m_statusTimer.stop();
    m_status->setText("Disconnecting...");
    QCoreApplication::processEvents();
    TNetworkServerSettings& settings = m_parts.settings->NetworkServer();
    settings.speed = static_cast<std::uint8_t>(m_speed->value());
    // This stores the staff's choice, not whether the server actually ran. A failed start
    // therefore still saves the server as enabled.
    settings.pdaServerEnabled = m_handheldWanted;
    // An unusable port box keeps the port already in the settings.
    if (const int port = PortInBox(*m_pdaPort); port >= 0)
        settings.pdaServerPort = port;
    // Settings are saved before the handheld server and the network stop. saveAfterStop runs only
    // after the network is down, when no client can still change data.
    m_parts.settings->SaveNSC();
    StopHandheld();
    m_parts.network->StopServer();
    m_serving = false;
    m_status->setText("Disconnected");
    if (m_parts.saveAfterStop)
        m_parts.saveAfterStop();
}

void TServScreen::Disconnect()
{
    // Leaving Serv runs Leave and so StopServing. The check makes a second click, or the deferred
    // call after a failed start, do nothing once another screen is current.
    if (m_parts.flow->CurrentScreen() == TScreenCode::Serv)
        m_parts.flow->ChangeScreen(TScreenCode::Main);
}

void TServScreen::ToggleStatistics()
{
    const bool show = !m_statistics->isVisible();
    // The panel's height switches between 370 and 500.
    m_panel->resize(kServerPanelWidth, show ? kServerPanelFullHeight : kServerPanelHeight);
    m_statistics->setVisible(show);
    m_statisticsArea->setText(show ? "Hide Statistics" : "Show Statistics");
    m_statisticsArea->setAccessibleName(m_statisticsArea->text());
    // The window around the panel grows by the same amount and keeps its middle.
    QWidget* window = m_panel->window();
    // Only a visible panel inside a real window is refitted. The window's centre is taken first,
    // the shell refits the window to the new panel size, and the window is then moved so its
    // centre is back where it was.
    if (window && window != m_panel && m_panel->isVisible()) {
        const QPoint middle = window->geometry().center();
        ShellWindows().Interchange(m_panel, kServerScreenTitle);
        QRect place(QPoint(0, 0), window->size());
        place.moveCenter(middle);
        window->setGeometry(place);
    }
    // Fills the statistics text at once; StatisticsTick updates it only while it is visible.
    StatisticsTick();
}

void TServScreen::StatusTick()
{
    const std::size_t clients = m_parts.network->Sync().ClientCount();
    const QString text = QString::fromStdString(ServerStatusText(m_listenPort, clients));
    // Setting the text only when it changed avoids repainting the label ten times a second.
    if (m_status->text() != text)
        m_status->setText(text);
    // Quick while terminals come and go, then once a second.
    if (clients != m_lastClientCount) {
        m_lastClientCount = clients;
        m_statusTimer.setInterval(kStatusFirstMs);
    } else if (m_statusTimer.interval() < kStatusLastMs) {
        // std::min caps the interval at one second even if the step does not divide evenly.
        m_statusTimer.setInterval(std::min(kStatusLastMs, m_statusTimer.interval() + kStatusStepMs));
    }
}

void TServScreen::StatisticsTick()
{
    const TTerminalSync& sync = m_parts.network->Sync();
    m_desktop->setText(m_serving ? "Online" : "Offline");
    // The handheld server counts as online when the button offers "Stop", i.e. when
    // ShowHandheldState last showed it running.
    m_pda->setText(m_pdaStart->text().compare(kPdaStop, Qt::CaseInsensitive) == 0 ? "Online" : "Offline");
    m_load->setText(QString::fromStdString(LoadLevelText(m_systemLoad.Average())));
    m_loadBar->setValue(static_cast<int>(m_systemLoad.Average()));
    m_sessions->setText(QString::number(sync.ClientCount()));
    // The packet count is clamped to the bar's range, kMaxSpeed, so a burst fills the bar without
    // overflowing it.
    m_packets->setValue(std::min<int>(sync.PacketsSinceService(), m_packets->maximum()));
    if (m_statistics->isVisible())
        m_statisticsText->setText(QString("Messages applied: %1\nWrite token: %2\nWaiting for the token: %3")
                                      .arg(sync.MessagesApplied())
                                      .arg(sync.WriteTokenFree() ? "free" : "taken")
                                      .arg(sync.PendingWriteRequests()));
}

void TServScreen::StartHandheld()
{
    // A second start while running would start the server twice and add to the start count.
    if (m_handheldRunning)
        return;
    int port = PortInBox(*m_pdaPort);
    // A port that cannot be used leaves the server off; the tab shows it offline.
    if (port < 0 || !m_parts.startHandheld || !m_parts.startHandheld(port)) {
        ShowHandheldState(false);
        return;
    }
    m_handheldRunning = true;
    ++m_handheldStarts;
    m_pdaPort->setText(QString::number(port));
    ShowHandheldState(true);
    // Fills the address labels at once instead of waiting up to five seconds for the timer.
    AddressTimerTick();
}

void TServScreen::StopHandheld()
{
    // The tab is set to offline even when nothing was running, which is how Enter resets it.
    ShowHandheldState(false);
    if (!m_handheldRunning)
        return;
    m_handheldRunning = false;
    if (m_parts.stopHandheld)
        m_parts.stopHandheld();
}

void TServScreen::KitchenBumpAddressesChanged()
{
    const std::string text = m_kitchenBump->text().toLatin1().toStdString();
    // The comparison is with the file, not with the last value passed on, so leaving the box
    // unchanged saves nothing and passes nothing on.
    if (text == LoadKitchenBumpAddresses(DynCompat(kKitchenBumpAddressesFile)))
        return;
    SaveKitchenBumpAddresses(DynCompat(kKitchenBumpAddressesFile), text);
    if (m_parts.kitchenBumpAddresses)
        m_parts.kitchenBumpAddresses(text);
}

void TServScreen::HandheldLimitChanged(int limit)
{
    SaveHandheldLimit(DynCompat(kHandheldLimitFile), limit);
    if (m_parts.handheldLimit)
        m_parts.handheldLimit(limit);
}

void TServScreen::StartStopHandheld()
{
    // The button shows "Start" while the server is off, so a click on it means start. Any other
    // text means stop.
    m_handheldWanted = m_pdaStart->text() == kPdaStart;
    if (m_handheldWanted)
        StartHandheld();
    else
        StopHandheld();
    // Updates the Summary tab's PDA state right away instead of on the next tick.
    StatisticsTick();
}

void TServScreen::ShowHandheldState(bool running)
{
    const char* action = running ? kPdaStop : kPdaStart;
    m_pdaStart->setText(action);
    m_pdaStart->setAccessibleName(action);
    m_pdaStatus->setText(running ? "Online" : "Offline");
    m_pdaStartLabel->setText(QString(action) + kPdaServerSuffix);
    // The port cannot be edited while the server uses it.
    m_pdaPort->setEnabled(!running);
    m_pdaAddress->setEnabled(running);
    // On stop, the list is emptied and the test link disabled. AddressTimerTick returns early
    // while stopped, so the offline note set here stays in place.
    if (!running) {
        m_pdaAddresses->clear();
        m_pdaTest->setEnabled(false);
        m_pdaAddress->hide();
        ShowAreaText(*m_pdaArea, kPdaOffline);
    }
}

void TServScreen::ShowAddresses(const std::vector<std::string>& urls)
{
    const QListWidgetItem* selected = m_pdaAddresses->currentItem();
    // The selected address is kept by its text across the refill. Without a match, the last row is
    // selected.
    const QString kept = selected ? selected->text() : QString();
    m_pdaAddresses->clear();
    for (const std::string& url : urls)
        m_pdaAddresses->addItem(QString::fromStdString(url));
    const auto same = m_pdaAddresses->findItems(kept, Qt::MatchExactly);
    if (!kept.isEmpty() && !same.isEmpty())
        m_pdaAddresses->setCurrentItem(same.front());
    else if (m_pdaAddresses->count() > 0)
        m_pdaAddresses->setCurrentRow(m_pdaAddresses->count() - 1);
    // The address label always shows row 0, whichever row is selected.
    AddressTimerTick();
}

void TServScreen::AddressTimerTick()
{
    if (!m_handheldRunning)
        return;
    // With the server running but no address found, the second-server note is shown and the link
    // hidden.
    const bool found = m_pdaAddresses->count() > 0;
    ShowAreaText(*m_pdaArea, found ? kPdaServerCaption : kPdaNoAddress);
    m_pdaAddress->setText(found ? m_pdaAddresses->item(0)->text() : QString());
    m_pdaAddress->setAccessibleName(m_pdaAddress->text());
    m_pdaAddress->setVisible(found);
    m_pdaTest->setEnabled(found);
}

void TServScreen::OpenAddress()
{
    // The label must be running, visible and non-empty, so a stale address left from a stopped
    // server is never opened.
    if (m_handheldRunning && !m_pdaAddress->isHidden() && !m_pdaAddress->text().isEmpty() && m_parts.openInBrowser)
        m_parts.openInBrowser(m_pdaAddress->text().toStdString());
}

void TServScreen::StopAddressThread()
{
    VCLSyncTerminate(m_addressThread);
}

void TServScreen::SampleLoad()
{
    m_systemLoad.Sample();
}

void TServScreen::SpeedChanged(int position)
{
    m_parts.network->Sync().SetSpeed(position, m_speed->maximum());
    // The warning shows only at the slider's far right.
    m_warning->setVisible(position == m_speed->maximum());
}

} // namespace zentova
