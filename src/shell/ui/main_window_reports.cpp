// The main window's reports: the summary screen, reached from the main menu's "Reports".
#include "shell/ui/main_window.h"

#include "reports/ui/summary_screen.h"
#include "shell/screen_flow.h"
#include "store/data_store.h"

namespace zentova {

void Tmfrm::RegisterReportScreens()
{
    // Workbooks not saved and closed are written beside the other temporary files to be shown.
    TWorksheetPlaces places{DocumentsFolder(), TDataStore::Current().TempFolder() + "/Workbooks", ShowWorkbook};
    m_summaryScreen = Register<TSummaryScreen>(*m_flow, TSummaryScreenParts{*m_settings, *m_stock, std::move(places)}, this);
    StyleBackOffice(m_summaryScreen->Panel());
}

} // namespace zentova
