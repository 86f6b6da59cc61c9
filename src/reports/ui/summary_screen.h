// The summary screen ("Zentova Summary Viewer"): the period, the report kind and the output
// options, "Generate" (the window becomes the report generator with its progress bar while the
// report runs), "Close Excel" and "Done". Entering loads the history the reports replay;
// leaving releases it and keeps the choices and the window's place in the settings.
#pragma once

#include "common/screen.h"
#include "reports/summary_generator.h"
#include "reports/worksheet_writer.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QTimer;

namespace zentova {

class TSettings;
class TStockTable;

inline constexpr const char* kSummaryScreenTitle = "Zentova Summary Viewer";
inline constexpr const char* kReportGeneratorTitle = "Zentova Report Generator";
// The one output entry and the name that makes the workbook be written.
inline constexpr const char* kSummaryOutputEntry = "table below";
inline constexpr const char* kSummaryOutputName = "DATA.TXT";

class TSummaryPanel : public QWidget {
public:
    explicit TSummaryPanel(QWidget* parent = nullptr);

    QDateEdit* firstDate;
    QTimeEdit* startTime;
    QLabel* firstLabel;
    QDateEdit* lastDate;
    QTimeEdit* endTime;
    QComboBox* report;
    QComboBox* output;
    QCheckBox* sameSheet;
    QCheckBox* saveAndClose;
    QProgressBar* progress;
    QPushButton* generate;
    QPushButton* closeExcel;
    QPushButton* done;
};

// What the screen needs besides the flow: where workbooks go and how they are shown.
struct TSummaryScreenParts {
    TSettings& settings;
    const TStockTable& stock;
    TWorksheetPlaces places;
};

class TSummaryScreen : public TScreen {
public:
    TSummaryScreen(TScreenNavigator& flow, TSummaryScreenParts parts, QWidget* owner);
    ~TSummaryScreen() override;

    TSummaryPanel* Panel() const { return m_panel; }
    TWorksheetWriter& Writer() { return m_writer; }
    const TSummaryHistory* History() const { return m_history ? &*m_history : nullptr; }

    void Enter(TScreenCode previous) override;
    bool Leave(TScreenCode target) override;

    // "Generate": runs the chosen report for the chosen period.
    void sumshwbtnClick();

private:
    void InitSummary();
    void ReportChanged();
    void StoreChoices();
    void FollowNow();
    void PlaceWindow();

    TScreenNavigator& m_flow;
    TSettings& m_settings;
    const TStockTable& m_stock;
    TWorksheetWriter m_writer;
    TSummaryPanel* m_panel;
    QTimer* m_timer;
    std::optional<TSummaryHistory> m_history;
    // Counts entries and leavings, so that a load that outlived its entry knows it.
    std::uint64_t m_entries = 0;
    bool m_initialising = false;
};

// Where the report generator's window goes: at the remembered place when the whole window is
// inside the work area there, otherwise at the top of the work area, centred across it.
QPoint GeneratorWindowPlace(const QRect& workArea, const QSize& window, const QPoint& remembered);

// The user's documents folder.
std::string DocumentsFolder();
// Opens a workbook file with the desktop's spreadsheet program when there is a display.
void ShowWorkbook(const std::string& path);

} // namespace zentova
