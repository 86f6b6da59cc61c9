// The main window's creation sequence: error handling, the single-instance guard, the display
// check, the resources, the main menu, the data load in its fixed order and the version label.
#include "shell/ui/main_window.h"

#include "common/error_reporter.h"
#include "shell/instance_guard.h"
#include "shell/message_endpoint.h"
#include "shell/programs.h"
#include "shell/server_link.h"
#include "shell/unhandled_errors.h"
#include "shell/update_check.h"
#include "shell/version_info.h"
#include "shell/ui/application.h"
#include "shell/ui/error_handling.h"
#include "shell/ui/loading_window.h"
#include "shell/ui/main_menu.h"
#include "store/damaged_file.h"
#include "store/data_folder_lock.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/settings.h"
#include "store/user_activity_log.h"

#include <QLabel>
#include <QLocale>
#include <QScreen>

#include <filesystem>

namespace zentova {

namespace {

constexpr QSize kMainWindowSize(739, 409);
constexpr QSize kMinimumDisplay(1024, 768);

const char* const kScreenPictures[] = {"login copy.bmp", "select option.bmp", "listings.bmp", "salessidebar.bmp",
                                       "midmag.bmp",     "MAINMENU3.bmp",     "adminbk.bmp"};

} // namespace

bool Tmfrm::Create()
{
    try {
        if (m_hooks.ErrorHandling != TErrorHandlingScope::None)
            InstallErrorHandling();
        if (!m_mode.IsClient && !CheckSingleInstance())
            return false;
        if (!m_mode.IsClient && !TakeDataFolder())
            return false;
        m_receiptFont = QFont("Arial", 9, QFont::Bold);
        PrepareFolders();
        CheckRes();
        OpenResources();
        SetupLocale();
        BuildMainMenu();
        PlugLoaders();
        LoadData();
        resize(kMainWindowSize);
        ShowVersion();
        if (!m_mode.IsClient)
            StartUpdateCheck();
        CreateScreenFlow();
        RegisterScreens();
        m_firstScreen = m_mode.IsHTML ? TScreenCode::CDisp : m_mode.IsClient ? TScreenCode::Login : TScreenCode::Main;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    } catch (const ESettingsRepaired& repaired) {
        // The damaged file is already put aside: the next start begins from the defaults.
        MBoxS(repaired.Message(), "", TBoxButtons::Ok);
        if (m_mode.IsVerify)
            MySendMessage(m_mode.VerifyEndpoint, kVerifyReportMessage, 0, "0");
        m_hooks.Terminate();
        return false;
    } catch (...) {
        if (!m_mode.IsVerify)
            throw;
        MySendMessage(m_mode.VerifyEndpoint, kVerifyReportMessage, 0, "0");
        FullTerminate(1);
    }
    if (m_mode.IsVerify) {
        MySendMessage(m_mode.VerifyEndpoint, kVerifyReportMessage, 1, "0");
        endprogram();
    }
    if (m_mode.IsClient && !ConnectToServer())
        return false;
    m_pictures.ReleaseBuffers();
    return true;
}

bool Tmfrm::ConnectToServer()
{
    m_serverLink = m_hooks.ServerLink ? m_hooks.ServerLink() : MakeServerLink();
    if (!m_serverLink)
        return true;
    const std::string host = m_settings->Record().serverHostName;
    if (m_serverLink->Connect(host)) {
        m_serverLink->Start();
        return true;
    }
    m_serverLink.reset();
    if (m_mode.IsHTML) {
        m_hooks.EndProgram();
        return false;
    }
    if (MBoxS(kFailedToConnect + host, "", TBoxButtons::RetryCancel) == TBoxAnswer::Retry)
        m_hooks.Restart();
    else
        m_hooks.EndProgram();
    return false;
}

void Tmfrm::InstallErrorHandling()
{
    InstallUnhandledErrorHandling(ProgramErrorHandling(m_mode, m_activityLog, m_hooks.Terminate));
    m_previousReporter = SetErrorReporter(ProgramErrorReporter(m_mode, m_activityLog));
    if (m_hooks.ErrorHandling != TErrorHandlingScope::Process)
        return;
    InstallProcessFaultHandlers(m_mode.IsClient && !m_mode.IsHTML ? TFaultAction::Restart : TFaultAction::Report);
    SetExistCompatHook([](const std::string& text) { MBoxS(text, ""); });
    SetProgramMessageHook([](const std::string& text) { MBoxS(text, ""); });
}

bool Tmfrm::CheckSingleInstance()
{
    m_guard = std::make_unique<TInstanceGuard>(RuntimeFolder(), MakeGuardNames(kProgramIdentity));
    if (m_guard->Check(Handle()) == TInstanceGuard::TResult::SecondInstance) {
        qInfo("zentova: another instance runs; it was activated");
        m_endpoint->Close();
        return false;
    }
    TInstanceGuard* guard = m_guard.get();
    SetGuardRelease([guard] { guard->Release(); });
    return true;
}

// One data folder, one owner: a second server or standalone terminal on the same folder (another
// login, another machine on a shared folder) is refused before it reads or moves anything there.
bool Tmfrm::TakeDataFolder()
{
    m_folderLock = std::make_unique<TDataFolderLock>(DynamicDir());
    if (m_folderLock->Take() == TDataFolderLock::TResult::Taken) {
        // A start of the program again must find the folder free, as it finds the guard.
        TInstanceGuard* guard = m_guard.get();
        TDataFolderLock* lock = m_folderLock.get();
        SetGuardRelease([guard, lock] {
            if (guard)
                guard->Release();
            lock->Release();
        });
        return true;
    }
    const std::string text = DataFolderRefusalText(DynamicDir(), m_folderLock->Holder());
    qInfo("zentova: data folder refused: %s", text.c_str());
    if (m_mode.IsVerify) {
        MySendMessage(m_mode.VerifyEndpoint, kVerifyReportMessage, 0, "0");
    } else {
        MBoxS(text, "", TBoxButtons::Ok);
    }
    m_endpoint->Close();
    return false;
}

void Tmfrm::PrepareFolders()
{
    std::error_code ignored;
    std::filesystem::remove(DynCompat("report.xls"), ignored);
    // The server or standalone terminal keeps the data folder: it removes the temporary files of
    // saves killed half-way and sets aside the data files it cannot use. A client only names
    // those to its staff and goes on without them, leaving the folder to the server.
    SetKeepsDataFolder(!m_mode.IsClient);
    ClearDataFilesLeftAlone();
    if (!m_mode.IsClient)
        RemoveLeftoverSaves(DynamicDir());
    SetAsideIrregularDataFiles(DynamicDir());
    m_reportTemplatePath = TDataStore::Current().GenerateUnusedTempDir() + "report.xls";
}

void Tmfrm::CheckRes()
{
    if (m_mode.IsClient || m_mode.IsHTML)
        return;
    std::lock_guard lock(m_resolutionLock);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size();
    if (size.width() >= kMinimumDisplay.width() && size.height() >= kMinimumDisplay.height())
        return;
    const TBoxAnswer answer = MBoxS("Sorry, Zentova Requires At Least 1024 x 768 Resolution.\nPress Yes To Set "
                                    "Resolution Now Or Press No To Quit.",
                                    "System Error", TBoxButtons::YesNo);
    if (answer != TBoxAnswer::Yes)
        endprogram();
    // The display size is the desktop's to set: the terminal goes on at the current size.
}

void Tmfrm::OpenResources()
{
    const auto& containers = ResourceContainerNames();
    m_pictures.Open(containers.front());
    if (!m_mode.IsHTML) {
        m_loadingWindow = new TLoadingWindow();
        std::vector<QImage> frames;
        for (int angle = 0; angle < 360; angle += 15)
            frames.push_back(LoadingFrame(m_pictures, angle));
        m_loadingWindow->SetFrames(std::move(frames));
        SetLawLoadingWindow(m_loadingWindow);
        m_loadingWindow->ShowLoading();
    }
    for (std::size_t i = 1; i < containers.size(); ++i) {
        Law();
        m_pictures.Open(containers[i], [](int) { Law(); });
    }
    if (!m_mode.IsClient)
        CopyReportTemplate();
}

void Tmfrm::CopyReportTemplate()
{
    // Without the template the summaries cannot be written, but the terminal still starts.
    try {
        const std::string workbook = m_pictures.Entry("report.xls");
        if (workbook.empty())
            return;
        TFileChannel channel;
        channel.OpenRewrite(m_reportTemplatePath);
        channel.Write(workbook.data(), workbook.size());
        channel.Close();
    } catch (const Exception&) {
    }
}

void Tmfrm::SetupLocale()
{
    m_colours = TFixedColours();
    for (const char* name : kScreenPictures)
        m_screenPictures[name] = m_pictures.Picture(name);
}

void Tmfrm::BuildMainMenu()
{
    Law();
    m_mainMenu = new TMainMenuPanel(this);
    m_mainMenu->hide();
    m_mainMenu->BuildMenu(m_profile, MainMenuPicture(m_pictures),
                          [this](int module) { return ModulePicture(m_pictures, module); }, m_colours.Panel);
    connect(m_mainMenu, &TMainMenuPanel::UpdateLinkClicked, this, &Tmfrm::OpenUpdateLink);
}

void Tmfrm::PlugLoaders()
{
    m_loadOrder.Plug(TLoadStep::FadeSpeed, "PER", [this] { m_fadeSpeed = LoadFadeSpeed(DynCompat("PER")); });
    PlugSalesLoaders();
    PlugPrinters();
}

void Tmfrm::LoadData()
{
    m_loadOrder.Run(Law);
}

void Tmfrm::ShowVersion()
{
    m_mainMenu->VersionLabel()->setText(QString::fromStdString(VersionLabelText(ProgramVersionInfo())));
}

} // namespace zentova
