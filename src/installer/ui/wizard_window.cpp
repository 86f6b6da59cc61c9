// The installer's window: header, page switching, the page loader, the earlier-installation
// check, the install worker's screen updates and the close rules.
#include "installer/ui/wizard_window.h"

#include "common/implicit_sync.h"
#include "common/sync_terminate.h"
#include "common/thread_x.h"
#include "installer/install_places.h"
#include "common/install_record.h"
#include "installer/ui/versions_dialog.h"
#include "installer/ui/wizard_pages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <iostream>

namespace zentova {
namespace {

// The maximum height keeps the minimum's proportions: 668 / 560 * 412 is about 491.46, rounded to
// 491.
constexpr int kMinimumWidth = 560;
constexpr int kMinimumHeight = 412;
constexpr int kMaximumWidth = 668;

// The picture bytes come from the package. If they do not load as an image, the pixmap is null and
// the label shows nothing.
QLabel* PictureLabel(const TInstallPackage& package, const std::string& entry, const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(QString::fromStdString(package.Params().productName));
    const std::string bytes = package.ReadInstallerEntry(entry);
    QPixmap picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    label->setPixmap(picture);
    return label;
}

} // namespace

// Creates the pages after the window is up, checks for an earlier installation and enables Next;
// every step runs on the main thread.
class TFrameLoader : public TThreadX {
public:
    explicit TFrameLoader(TForm1& form) : m_form(form) {}

protected:
    void ExecuteX() override
    {
        // The welcome page is made by FormCreate, so only the other four are made here.
        // Termination is checked between pages so that stopping the loader ends it early.
        for (TWizardPage page : {TWizardPage::Licence, TWizardPage::Destination, TWizardPage::Progress,
                                 TWizardPage::Finish}) {
            if (Terminated())
                return;
            ImplicitSynchronize("", [this, page] { m_form.CreateFrame(page); }, this);
        }
        if (Terminated())
            return;
        // The earlier-installation check runs before PagesLoaded, so that an upgrade jump has set
        // m_upgrade before PagesLoaded looks at it.
        ImplicitSynchronize("", [this] { m_form.CheckEarlierInstallation(); }, this);
        ImplicitSynchronize("", [this] { m_form.PagesLoaded(); }, this);
    }

private:
    TForm1& m_form;
};

TForm1::TForm1(TInstallerOptions options) : m_options(std::move(options))
{
    m_package = std::make_unique<TInstallPackage>(m_options.installerFolder);
    const TPackageParams& params = m_package->Params();
    // The destination starts as the default one; the upgrade check or the chooser may replace it
    // later.
    m_folder = DefaultDestination(params, m_options.programFiles);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromStdString(params.productName) + " Installation - " + kInstallerTitle);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // 668 / 560 * 412 rounds to 491, so the maximum is 668 by 491.
    setMaximumSize(kMaximumWidth,
                   static_cast<int>(std::lround(double(kMaximumWidth) / kMinimumWidth * kMinimumHeight)));

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addWidget(PictureLabel(*m_package, params.headerPicture, "headerpicture"));
    auto* headlines = new QVBoxLayout;
    auto* headline = new QLabel(QString::fromStdString(params.productName));
    headline->setObjectName(QStringLiteral("headlinelab"));
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    auto* subtitle = new QLabel(QString::fromStdString(params.subtitle));
    subtitle->setObjectName(QStringLiteral("subtitlelab"));
    headlines->addWidget(headline);
    headlines->addWidget(subtitle);
    header->addLayout(headlines, 1);
    header->addWidget(PictureLabel(*m_package, params.smallPicture, "smallpicture"));
    layout->addLayout(header);

    m_pages = new QStackedWidget;
    layout->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    // The maker's link is left out until the maker has a web page to point to.
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("< Back"));
    m_back->setObjectName(QStringLiteral("BackButton"));
    m_next = new QPushButton(QStringLiteral("Next >"));
    m_next->setObjectName(QStringLiteral("NextButton"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton* button : {m_back, m_next, m_cancel})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // Back and Next run whatever handlers the shown page set; an empty handler makes the click do
    // nothing.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_onNext)
            m_onNext();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

TForm1::~TForm1()
{
    // Both threads hold a reference to this window, so both are stopped before its members go
    // away, the loader first.
    VCLSyncTerminate(m_loader);
    VCLSyncTerminate(m_installThread);
}

void TForm1::FormCreate()
{
    m_startFrame = new TStartFrame(*this);
    m_pages->addWidget(m_startFrame);
    // The welcome page's ShowFrame enables Next, so Next is disabled again after it until
    // PagesLoaded enables it.
    ShowPage(TWizardPage::Welcome);
    m_next->setEnabled(false);
    show();
    // The short timer lets the window appear before the pages are loaded.
    QTimer::singleShot(1, this, [this] {
        m_loader = new TFrameLoader(*this);
        m_loader->Resume();
    });
}

QWidget* TForm1::Frame(TWizardPage page) const
{
    switch (page) {
    case TWizardPage::Welcome: return m_startFrame;
    case TWizardPage::Licence: return m_agreeFrame;
    case TWizardPage::Destination: return m_dirFrame;
    case TWizardPage::Progress: return m_proFrame;
    case TWizardPage::Finish: return m_endFrame;
    }
    return nullptr;
}

void TForm1::CreateFrame(TWizardPage page)
{
    switch (page) {
    case TWizardPage::Licence:
        // The licence text is read from the package entry when its page is made.
        m_agreeFrame = new TAgreeFrame(*this, QString::fromStdString(m_package->ReadInstallerEntry(kLicenseEntry)));
        break;
    case TWizardPage::Destination: m_dirFrame = new TDIRFrame(*this); break;
    case TWizardPage::Progress: m_proFrame = new TProFrame(*this); break;
    case TWizardPage::Finish: m_endFrame = new TEndFrame(*this); break;
    // The welcome page already exists from FormCreate, so nothing is added for it.
    case TWizardPage::Welcome: return;
    }
    m_pages->addWidget(Frame(page));
}

void TForm1::CheckEarlierInstallation()
{
    // Without an earlier installation this does nothing and the wizard goes on from the welcome
    // page.
    const auto candidate = EarlierInstallation(m_options.recordFolder, m_options.programFiles);
    if (!candidate)
        return;
    const std::string installed = FileVersionOfFile(*candidate);
    // The "Please wait..." panel lives on the stack as a child of the window. processEvents paints
    // it before PackagedVersion blocks the main thread.
    QLabel wait(QStringLiteral("Please wait..."), this);
    wait.setObjectName(QStringLiteral("waitpanel"));
    wait.setAlignment(Qt::AlignCenter);
    wait.setFrameShape(QFrame::Panel);
    wait.setAutoFillBackground(true);
    wait.resize(200, 60);
    wait.move((width() - wait.width()) / 2, (height() - wait.height()) / 2);
    wait.show();
    QApplication::processEvents();
    const std::string toInstall = PackagedVersion(m_package->PackagePath());
    wait.hide();
    // Unattended runs always upgrade without asking.
    bool upgrade = m_options.unattended == TUnattended::Yes;
    if (!upgrade) {
        TVersionsDialog question(installed, toInstall, this);
        upgrade = question.exec() == QDialog::Accepted;
    }
    if (!upgrade)
        return;
    // The earlier program's folder, with a trailing separator, becomes the destination; the
    // licence and destination pages are skipped.
    m_folder = WithTrailingSlash(std::filesystem::path(*candidate).parent_path().string());
    m_upgrade = true;
    m_next->setEnabled(true);
    ShowPage(TWizardPage::Progress);
}

void TForm1::PagesLoaded()
{
    // After an upgrade jump the progress page is shown and the installation is running, so Next
    // stays as that page set it.
    if (m_upgrade)
        return;
    m_next->setEnabled(true);
    m_next->setFocus();
    setTabOrder(m_next, m_cancel);
    // In an unattended run the first answer comes here. The one queued when the welcome page
    // showed found Next still disabled and did nothing.
    if (m_options.unattended == TUnattended::Yes)
        AnswerUnattended();
}

void TForm1::ShowPage(TWizardPage page)
{
    m_page = page;
    m_pages->setCurrentWidget(Frame(page));
    static_cast<TWizardFrame*>(Frame(page))->ShowFrame();
    // In unattended runs every page but Progress gets an answer queued after its ShowFrame. For
    // example: Welcome's Next leads to Licence, where accept is set and Next is clicked;
    // Destination's Next goes on without the check; then Finish's Next ends with 0. Progress is
    // left to the installation, which shows Finish itself.
    if (m_options.unattended == TUnattended::Yes && page != TWizardPage::Progress)
        QTimer::singleShot(0, this, [this] { AnswerUnattended(); });
}

void TForm1::AnswerUnattended()
{
    // Once the installer has ended, queued answers do nothing.
    if (m_ended)
        return;
    // The accept button is found by its object name. Checking it fires toggled, whose UpdateNext
    // enables Next before the click below.
    if (m_page == TWizardPage::Licence)
        if (auto* accept = findChild<QRadioButton*>(QStringLiteral("acceptbox")))
            accept->setChecked(true);
    if (m_next->isEnabled())
        m_next->click();
}

void TForm1::SetButtonHandlers(std::function<void()> back, std::function<void()> next)
{
    m_onBack = std::move(back);
    m_onNext = std::move(next);
}

void TForm1::CancelButtonClick()
{
    End(2);
}

void TForm1::StartInstall()
{
    // Only one install worker is ever made.
    if (m_installThread)
        return;
    // The trailing separator lets pages append file names straight to the folder.
    m_folder = WithTrailingSlash(m_folder);
    m_installThread = new TInstallThread(*m_package, m_folder, m_upgrade, static_cast<uintptr_t>(winId()), *this,
                                         m_options.pauseScale);
    m_installThread->Resume();
}

void TForm1::End(int code)
{
    // End acts once; later calls, such as a close after Cancel, are ignored.
    if (m_ended)
        return;
    m_ended = true;
    hide();
    // A supplied end callback takes the place of leaving the event loop.
    if (m_options.end)
        m_options.end(code);
    else
        QCoreApplication::exit(code);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Only the last page sets Next's caption to "Finish".
    const bool finished = m_next->text() == QStringLiteral("Finish");
    // While Cancel is disabled and the installation has not finished, the window cannot be closed.
    // Closing on any other page ends with 2, as Cancel does.
    if (!m_cancel->isEnabled() && !finished) {
        event->ignore();
        return;
    }
    event->accept();
    End(finished ? 0 : 2);
}

void TForm1::SetStatus(const std::string& status)
{
    // The progress page must exist here; the loader makes it before the wizard can reach that
    // page.
    m_proFrame->SetStatus(QString::fromStdString(status));
}

void TForm1::SetProgress(int percent)
{
    m_proFrame->SetProgress(percent);
}

void TForm1::ShowFailure(const std::string& caption, const std::string& message)
{
    if (m_options.unattended == TUnattended::Yes)
        std::cerr << "installer: " << caption << ": " << message << '\n';
    else
        QMessageBox::critical(this, QString::fromStdString(caption), QString::fromStdString(message));
    // Exit codes: 0 for finished, 1 for failure, 2 for cancelled or closed.
    End(1);
}

void TForm1::InstallFinished()
{
    // Showing the last page sets "Finish" on Next and disables Cancel and Back.
    ShowPage(TWizardPage::Finish);
}

} // namespace zentova
