// The summary screen.
#include "reports/ui/summary_screen.h"

#include "common/date_time.h"
#include "common/ui/alert_window.h"
#include "common/ui/shell_windows.h"
#include "sales/vat_rules.h"
#include "stock/stock_table.h"
#include "store/settings.h"
#include "store/ui/edit_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace zentova {

namespace {

// The result is the date at midnight, with no time part.
TDateTime FromQDate(const QDate& date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

// The result is the time as a part of a day, including milliseconds, so it can be added to a
// `FromQDate` value.
TDateTime FromQTime(const QTime& time)
{
    return EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

QDate ToQDate(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    return {parts.year, parts.month, parts.day};
}

// Milliseconds are dropped.
QTime ToQTime(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    return {parts.hour, parts.minute, parts.second};
}

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Loading the history moves the screen's progress bar.
class TLoadProgress : public TTransProgress {
public:
    explicit TLoadProgress(QProgressBar* bar) : m_bar(bar) {}
    // QProgressBar takes `int` values, so both numbers are capped at INT_MAX. `processEvents`
    // keeps the screen responsive during the load, which also lets "Done" run `Leave` before the
    // load returns.
    void ShowProgress(std::uint64_t position, std::uint64_t maximum) override
    {
        m_bar->setMaximum(static_cast<int>(std::min<std::uint64_t>(maximum, INT_MAX)));
        m_bar->setValue(static_cast<int>(std::min<std::uint64_t>(position, INT_MAX)));
        QCoreApplication::processEvents();
    }

private:
    QProgressBar* m_bar;
};

} // namespace

// Example: for a work area of (0, 0, 1920x1040), a 400x360 window and a remembered place of (1800,
// 10), the window does not fit there, so the result is ((1920 - 400) / 2, 0) = (760, 0).
QPoint GeneratorWindowPlace(const QRect& workArea, const QSize& window, const QPoint& remembered)
{
    if (workArea.contains(QRect(remembered, window)))
        return remembered;
    return {workArea.left() + (workArea.width() - window.width()) / 2, workArea.top()};
}

std::string DocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + "/Documents";
    return folder.toStdString();
}

void ShowWorkbook(const std::string& path)
{
    // The "offscreen" platform has no display to open a file on.
    if (QGuiApplication::platformName() == "offscreen")
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

TSummaryPanel::TSummaryPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("sumpanel");
    resize(360, 330);

    auto* period = Named(new QGroupBox("For Period", this), "sumperiodgrp");
    period->setGeometry(10, 8, 340, 92);
    firstLabel = Named(new QLabel("First", period), "sumfirstlab");
    firstLabel->setGeometry(10, 24, 60, 24);
    firstDate = Named(new QDateEdit(period), "sumfirstbox");
    firstDate->setCalendarPopup(true);
    firstDate->setGeometry(70, 24, 130, 24);
    startTime = Named(new QTimeEdit(period), "sumstarttimebox");
    startTime->setDisplayFormat("HH:mm:ss");
    startTime->setGeometry(210, 24, 110, 24);
    auto* lastLabel = Named(new QLabel("Last", period), "sumlastlab");
    lastLabel->setGeometry(10, 56, 60, 24);
    lastDate = Named(new QDateEdit(period), "sumlastbox");
    lastDate->setCalendarPopup(true);
    lastDate->setGeometry(70, 56, 130, 24);
    endTime = Named(new QTimeEdit(period), "sumendtimebox");
    endTime->setDisplayFormat("HH:mm:ss");
    endTime->setGeometry(210, 56, 110, 24);

    auto* show = Named(new QGroupBox("Show", this), "sumshowgrp");
    show->setGeometry(10, 106, 340, 60);
    Named(new QLabel("Report", show), "sumreportlab")->setGeometry(10, 24, 60, 24);
    report = Named(new QComboBox(show), "sumreportbox");
    report->setAccessibleName("Report");
    for (const char* kind : kSummaryKindTexts)
        report->addItem(kind);
    report->setGeometry(70, 24, 250, 24);

    auto* options = Named(new QGroupBox("With Options", this), "sumoptionsgrp");
    options->setGeometry(10, 172, 340, 60);
    sameSheet = Named(new QCheckBox("Same Sheet", options), "sumsamesheetbox");
    sameSheet->setGeometry(10, 24, 150, 24);
    saveAndClose = Named(new QCheckBox("Save And Close", options), "sumsaveclosebox");
    saveAndClose->setGeometry(170, 24, 150, 24);
    // The output choice stays hidden: its one entry always writes the workbook.
    output = Named(new QComboBox(this), "sumoutputbox");
    // The entry's data is the output name. A non-empty name is what `StoreChoices` uses to enable
    // "Save And Close" and what `Generate` receives.
    output->addItem(kSummaryOutputEntry, QString(kSummaryOutputName));
    output->hide();

    progress = Named(new QProgressBar(this), "sumprogressbar");
    progress->setGeometry(10, 240, 340, 16);
    progress->setValue(0);
    generate = AddButton(this, "sumshwbtn", "Generate", {10, 270, 110, 32});
    closeExcel = AddButton(this, "sumclosexlbtn", "Close Excel", {125, 270, 110, 32});
    done = AddButton(this, "sumdonebtn", "Done", {240, 270, 110, 32});
}

TSummaryScreen::TSummaryScreen(TScreenNavigator& flow, TSummaryScreenParts parts, QWidget* owner)
    : TScreen(TScreenCode::Sum), m_flow(flow), m_settings(parts.settings), m_stock(parts.stock),
      m_writer(std::move(parts.places)), m_panel(new TSummaryPanel(owner)), m_timer(new QTimer(m_panel))
{
    m_panel->hide();
    // The one-second timer runs only for Stock On Hand, where `FollowNow` keeps the last date and
    // end time at the present moment.
    m_timer->setInterval(1000);
    QObject::connect(m_timer, &QTimer::timeout, m_panel, [this] { FollowNow(); });
    // Choosing a first date moves the start back to midnight.
    QObject::connect(m_panel->firstDate, &QDateEdit::dateChanged, m_panel,
                     [this] { m_panel->startTime->setTime(QTime(0, 0, 0)); });
    // Choosing a last date moves the end to 23:59:59, except for Stock On Hand, whose end follows
    // the clock.
    QObject::connect(m_panel->lastDate, &QDateEdit::dateChanged, m_panel, [this] {
        if (static_cast<TSummaryKind>(m_panel->report->currentIndex()) != TSummaryKind::StockOnHand)
            m_panel->endTime->setTime(QTime(23, 59, 59));
    });
    QObject::connect(m_panel->report, &QComboBox::currentIndexChanged, m_panel, [this] { ReportChanged(); });
    QObject::connect(m_panel->output, &QComboBox::currentIndexChanged, m_panel, [this] { StoreChoices(); });
    QObject::connect(m_panel->sameSheet, &QCheckBox::toggled, m_panel, [this] { StoreChoices(); });
    QObject::connect(m_panel->saveAndClose, &QCheckBox::toggled, m_panel, [this] { StoreChoices(); });
    QObject::connect(m_panel->generate, &QPushButton::clicked, m_panel, [this] { sumshwbtnClick(); });
    QObject::connect(m_panel->closeExcel, &QPushButton::clicked, m_panel, [this] { m_writer.CloseWorkbook(); });
    QObject::connect(m_panel->done, &QPushButton::clicked, m_panel, [this] { m_flow.GoBack(); });
}

TSummaryScreen::~TSummaryScreen() = default;

void TSummaryScreen::Enter(TScreenCode)
{
    // The screen shows at once and stays usable while the history loads: the load lets events
    // run between its parts, and "Generate" waits for it. A "Done" meanwhile leaves, and the
    // history is dropped when it arrives.
    const std::uint64_t entry = ++m_entries;
    // Until the new history arrives, `sumshwbtnClick` does nothing, and the disabled button shows
    // that.
    m_history.reset();
    m_panel->generate->setEnabled(false);
    const TDateTime now = Now();
    const TSettingsRecord& record = m_settings.Record();
    // Both dates are limited to the look-back date, the earliest day the loaded history covers.
    const QDate lookBack = ToQDate(LookBackDate(now, record.maxLookBackDays));
    m_panel->firstDate->setMinimumDate(lookBack);
    m_panel->lastDate->setMinimumDate(lookBack);
    InitSummary();
    m_flow.SetBack(TScreenCode::Main);
    ShellWindows().Interchange(m_panel, kSummaryScreenTitle);
    PlaceWindow();

    TLoadProgress progress(m_panel->progress);
    // This call returns only when loading ends. Meanwhile the progress object lets events run, so
    // `Leave` or a new `Enter` may have raised `m_entries` by then.
    TSummaryHistory history = PreLoadSummary(now, record.maxLookBackDays, &progress);
    // A changed count or a hidden panel means this entry is over, so the loaded history is
    // discarded.
    if (entry != m_entries || !m_panel->isVisible())
        return;
    m_history = std::move(history);
    m_panel->generate->setEnabled(true);
}

void TSummaryScreen::PlaceWindow()
{
    QWidget* window = m_panel->window();
    const QScreen* screen = window ? window->screen() : nullptr;
    // The window is placed only when the panel sits inside a separate top-level window on a known
    // screen.
    if (window == nullptr || window == m_panel || screen == nullptr)
        return;
    const TSettingsRecord& record = m_settings.Record();
    window->move(GeneratorWindowPlace(screen->availableGeometry(), window->frameGeometry().size(),
                                      {record.summaryLeft, record.summaryTop}));
}

bool TSummaryScreen::Leave(TScreenCode)
{
    // A history still loading is dropped when it arrives.
    ++m_entries;
    m_timer->stop();
    if (QWidget* window = m_panel->window(); window && window != m_panel) {
        m_settings.Record().summaryLeft = window->x();
        m_settings.Record().summaryTop = window->y();
    }
    m_history.reset();
    m_settings.SaveCfg();
    m_panel->hide();
    return true;
}

void TSummaryScreen::InitSummary()
{
    // Setting the controls below fires their signals. This flag keeps `StoreChoices` from writing
    // settings in between, while the controls still mix old and new values.
    m_initialising = true;
    const QDate today = ToQDate(Date());
    m_panel->firstDate->setDate(today);
    m_panel->lastDate->setDate(today);
    m_panel->startTime->setTime(QTime(0, 0, 0));
    m_panel->endTime->setTime(QTime(23, 59, 59));
    const TSettingsRecord& record = m_settings.Record();
    // A stored index past the end of the list selects the last entry.
    m_panel->output->setCurrentIndex(std::min<int>(record.summaryApplication, m_panel->output->count() - 1));
    m_panel->sameSheet->setChecked(record.summarySameSheet);
    m_panel->saveAndClose->setChecked(record.summarySaveAndClose);
    m_panel->report->setCurrentIndex(std::min<int>(record.summaryReport, m_panel->report->count() - 1));
    m_initialising = false;
    // This applies the report's visibility and timer, and stores the choices once, now that every
    // control holds its value.
    ReportChanged();
}

void TSummaryScreen::ReportChanged()
{
    // Stock On Hand is valued at one moment, so the first date and start time are hidden.
    const bool onHand = static_cast<TSummaryKind>(m_panel->report->currentIndex()) == TSummaryKind::StockOnHand;
    m_panel->firstDate->setVisible(!onHand);
    m_panel->startTime->setVisible(!onHand);
    m_panel->firstLabel->setVisible(!onHand);
    if (onHand) {
        FollowNow();
        m_timer->start();
    } else {
        m_timer->stop();
        // Other reports end at 23:59:59, which `SummaryPeriod` extends to the last millisecond of
        // the day.
        m_panel->endTime->setTime(QTime(23, 59, 59));
    }
    StoreChoices();
}

void TSummaryScreen::FollowNow()
{
    const TDateTime now = Now();
    // Without the blocker, the last date's handler would run and could move the end time away from
    // the current time.
    const QSignalBlocker block(m_panel->lastDate);
    m_panel->lastDate->setDate(ToQDate(now));
    m_panel->endTime->setTime(ToQTime(now));
}

void TSummaryScreen::StoreChoices()
{
    // This runs even while initialising, so the check box's enabled state always matches the
    // output entry.
    const bool named = !m_panel->output->currentData().toString().isEmpty();
    m_panel->saveAndClose->setEnabled(named);
    if (m_initialising)
        return;
    m_settings.Change([this](TSettingsRecord& record) {
        record.summaryReport = static_cast<std::uint8_t>(m_panel->report->currentIndex());
        record.summaryApplication = static_cast<std::uint8_t>(m_panel->output->currentIndex());
        record.summarySameSheet = m_panel->sameSheet->isChecked();
        record.summarySaveAndClose = m_panel->saveAndClose->isChecked();
    });
}

void TSummaryScreen::sumshwbtnClick()
{
    // This is null until the history loaded by `Enter` has arrived.
    if (!m_history)
        return;
    // Save-and-close counts only when the output has a name, which is what keeps the box enabled.
    m_writer.SetOptions({m_panel->sameSheet->isChecked(),
                         m_panel->saveAndClose->isEnabled() && m_panel->saveAndClose->isChecked()});
    QWidget* window = m_panel->window();
    const QString title = window->windowTitle();
    // While the report runs the window is the report generator: titled so, in its place, the
    // panel disabled. It stays an ordinary window: the workbook is only shown once it is written,
    // so there is nothing to stay above, and changing a shown window's kind makes the window
    // system hide and rebuild it (and a tool window leaves the task bar).
    window->setWindowTitle(kReportGeneratorTitle);
    PlaceWindow();
    m_panel->setEnabled(false);
    m_panel->progress->setValue(0);
    // The panel and the title come back whatever the report does.
    const std::unique_ptr<void, std::function<void(void*)>> restore(m_panel, [this, window, title](void*) {
        m_panel->setEnabled(true);
        window->setWindowTitle(title);
    });

    m_writer.SetCurrencySymbol(m_settings.CurrencySymbol());
    // Counters are reset before each report, so every run starts from the same state.
    m_writer.ResetCounters();
    const auto kind = static_cast<TSummaryKind>(m_panel->report->currentIndex());
    TSummaryPeriod period =
        SummaryPeriod(FromQDate(m_panel->firstDate->date()), FromQTime(m_panel->startTime->time()),
                      FromQDate(m_panel->lastDate->date()), FromQTime(m_panel->endTime->time()));
    // Stock On Hand is valued at a single instant: the last date plus the end time, taken as shown
    // without the 23:59 extension.
    if (kind == TSummaryKind::StockOnHand)
        period.start = period.end = FromQDate(m_panel->lastDate->date()) + FromQTime(m_panel->endTime->time());

    // A generator is built for each click from the loaded history, the live stock table and the
    // current VAT settings.
    TSummaryGen generator(*m_history, m_stock, m_writer, VatSettingsOf(m_settings.Record()));
    generator.SetProgress([this](std::size_t done, std::size_t count) {
        m_panel->progress->setMaximum(static_cast<int>(count));
        m_panel->progress->setValue(static_cast<int>(done));
        // Events are processed after each day window, so the progress bar repaints while the
        // report runs on this thread.
        QCoreApplication::processEvents();
    });
    generator.Generate(kind, m_panel->output->currentData().toString().toStdString(), period.start, period.end);
    // A save error only produces an alert, and the workbook stays open.
    if (!m_writer.SaveError().empty())
        alertuser("The report could not be saved and stays open.\r\n" + m_writer.SaveError(), "Unable To Comply");
}

} // namespace zentova
