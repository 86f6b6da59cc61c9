// The wizard's pages and what each does with the shared buttons.
#include "installer/ui/wizard_pages.h"

#include "common/install_record.h"
#include "installer/install_places.h"
#include "installer/ui/dir_sel_dialog.h"
#include "installer/ui/wizard_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace zentova {
namespace {

// The product name from the package parameters, used in every page's wording.
QString Product(const TForm1& form)
{
    return QString::fromStdString(form.Package().Params().productName);
}

QLabel* AddLabel(QVBoxLayout* layout, const QString& text, const char* name)
{
    return AddPageLabel(layout, text, name, TLabelStyle::Text);
}

} // namespace

// The object name is set so the label can be found by name, as the window does with findChild.
QLabel* AddPageLabel(QVBoxLayout* layout, const QString& text, const char* name, TLabelStyle style)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // The label's own font is copied and made bold, so size and family stay the default.
    if (style == TLabelStyle::Headline) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    layout->addWidget(label);
    return label;
}

TWizardFrame::TWizardFrame(TForm1& form) : m_form(form) {}

TStartFrame::TStartFrame(TForm1& form) : TWizardFrame(form)
{
    setObjectName(QStringLiteral("StartFrame"));
    auto* layout = new QVBoxLayout(this);
    // Whether the guide exists is decided once here. Both the welcome text and the Back button's
    // role in ShowFrame depend on it.
    m_hasGuide = QFile::exists(QString::fromStdString(form.Options().installerFolder) + "/Setup-Guide.pdf");
    const QString product = Product(form);
    m_welcome = AddPageLabel(layout, "Welcome to the " + product + " Installation.", "welcomelab", TLabelStyle::Headline);
    QString text = "This will install " + product + " on your computer." + "\n\n\n"
                   + "It is strongly recommended that you close all other applications before continuing." + "\n\n"
                   + "An internet connection is preferable, although may not be required." + "\n\n\n";
    // The sentence about the guide appears only when the file is there.
    if (m_hasGuide)
        text += QStringLiteral("It is also strongly recommended that you read the Setup Guide by clicking on the "
                               "appropriate button below (Requires Adobe Reader).\n");
    text += QStringLiteral("\n\n\nClick Next to continue, or Cancel to exit Setup.");
    m_text = AddLabel(layout, text, "welcometextlab");
    layout->addStretch();
}

void TStartFrame::ShowFrame()
{
    // On the first page Back has nothing to go back to. It becomes "Setup Guide" when the guide
    // exists and is disabled otherwise.
    m_form.BackButton().setText(m_hasGuide ? QStringLiteral("Setup Guide") : QStringLiteral("< Back"));
    m_form.BackButton().setEnabled(m_hasGuide);
    m_form.NextButton().setText(QStringLiteral("Next >"));
    // The window disables Next again on its first showing, until the pages are loaded.
    m_form.NextButton().setEnabled(true);
    // Back opens the guide and Next goes on to the licence page.
    m_form.SetButtonHandlers([this] { OpenSetupGuide(); }, [this] { m_form.ShowPage(TWizardPage::Licence); });
}

void TStartFrame::OpenSetupGuide()
{
    // The guide is opened from a copy, so that the viewer never holds the setup's own folder.
    static QTemporaryDir copies;
    // A static QTemporaryDir lives until the program ends, so every opening reuses one copy path
    // inside it.
    const QString copy = copies.path() + "/Setup-Guide.pdf";
    // The old copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    QFile::copy(QString::fromStdString(m_form.Options().installerFolder) + "/Setup-Guide.pdf", copy);
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
}

TAgreeFrame::TAgreeFrame(TForm1& form, const QString& licence) : TWizardFrame(form)
{
    setObjectName(QStringLiteral("AgreeFrame"));
    auto* layout = new QVBoxLayout(this);
    AddPageLabel(layout, QStringLiteral("License Agreement"), "agreeheadlab", TLabelStyle::Headline);
    m_licence = new QPlainTextEdit(licence);
    m_licence->setObjectName(QStringLiteral("licensebox"));
    m_licence->setReadOnly(true);
    layout->addWidget(m_licence);
    m_accept = new QRadioButton(QStringLiteral("I accept the agreement"));
    m_accept->setObjectName(QStringLiteral("acceptbox"));
    m_decline = new QRadioButton(QStringLiteral("I do not accept the agreement"));
    m_decline->setObjectName(QStringLiteral("declinebox"));
    // Decline starts checked, so Next is disabled when the licence page first shows.
    m_decline->setChecked(true);
    layout->addWidget(m_accept);
    layout->addWidget(m_decline);
    // Because the two radio buttons are exclusive, toggled fires on accept both when it is checked
    // and when it is unchecked.
    connect(m_accept, &QRadioButton::toggled, this, [this] { UpdateNext(); });
}

void TAgreeFrame::UpdateNext()
{
    // The Next button is shared by all pages, so the radio state may only change it while the
    // licence page is the one shown.
    if (m_form.CurrentPage() == TWizardPage::Licence)
        m_form.NextButton().setEnabled(m_accept->isChecked());
}

void TAgreeFrame::ShowFrame()
{
    m_form.BackButton().setText(QStringLiteral("< Back"));
    m_form.BackButton().setEnabled(true);
    m_form.NextButton().setText(QStringLiteral("Next >"));
    m_form.SetButtonHandlers([this] { m_form.ShowPage(TWizardPage::Welcome); },
                             [this] { m_form.ShowPage(TWizardPage::Destination); });
    // Each showing applies the current choice, so coming back from the destination page keeps Next
    // as the radio buttons say.
    UpdateNext();
}

TDIRFrame::TDIRFrame(TForm1& form) : TWizardFrame(form)
{
    setObjectName(QStringLiteral("DIRFrame"));
    auto* layout = new QVBoxLayout(this);
    AddPageLabel(layout, "Setup will install " + Product(form) + " into the following folder.", "dirheadlab",
                 TLabelStyle::Headline);
    auto* row = new QHBoxLayout;
    m_folder = new QLineEdit;
    m_folder->setObjectName(QStringLiteral("dirbox"));
    // Read-only: the folder changes only through Browse, or through the window's own choice of
    // folder.
    m_folder->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("Browse..."));
    browse->setObjectName(QStringLiteral("BrowseButton"));
    row->addWidget(m_folder);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
}

void TDIRFrame::ShowFrame()
{
    // The text is refreshed on every showing because the window's folder can change between
    // showings.
    m_folder->setText(QString::fromStdString(m_form.Folder()));
    m_form.BackButton().setText(QStringLiteral("< Back"));
    m_form.BackButton().setEnabled(true);
    m_form.NextButton().setText(QStringLiteral("Next >"));
    m_form.NextButton().setEnabled(true);
    m_form.SetButtonHandlers([this] { m_form.ShowPage(TWizardPage::Licence); }, [this] { Next(); });
}

void TDIRFrame::Next()
{
    // A folder the installation would refuse is named here, where another can still be chosen
    // (the installation checks again before it writes anything).
    if (m_form.Options().unattended == TUnattended::No) {
        try {
            // When the folder is refused, the exception's message is shown and the page stays.
            // Unattended runs skip this check and go straight on.
            CheckInstallPlaces(m_form.Folder(), m_form.Options().recordFolder, MachineWideInstall());
        } catch (const EInstallPlaceError& refusal) {
            QMessageBox::warning(&m_form, QStringLiteral("Destination Folder"), QString::fromStdString(refusal.what()));
            return;
        }
    }
    // Showing the progress page starts the installation through its ShowFrame.
    m_form.ShowPage(TWizardPage::Progress);
}

void TDIRFrame::Browse()
{
    // The chooser opens at a folder derived from the current destination and runs modally.
    TDirSelDialog chooser(BrowseStartFolder(m_form.Folder()), &m_form);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // Cancelling the chooser leaves the destination unchanged. Otherwise the chosen folder is
    // turned into the destination before it is stored and shown.
    m_form.SetFolder(
        ChosenDestination(chooser.SelectedFolder(), m_form.Options().programFiles, m_form.Package().Params()));
    m_folder->setText(QString::fromStdString(m_form.Folder()));
}

TProFrame::TProFrame(TForm1& form) : TWizardFrame(form)
{
    setObjectName(QStringLiteral("ProFrame"));
    auto* layout = new QVBoxLayout(this);
    AddPageLabel(layout, QStringLiteral("Installing Program"), "proheadlab", TLabelStyle::Headline);
    AddLabel(layout, "Please wait while Setup configures your computer for " + Product(form) + ".", "protextlab");
    m_status = AddLabel(layout, QString(), "statuslab");
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progressbar"));
    // The bar shows whole percent, 0 to 100.
    m_progress->setRange(0, 100);
    layout->addWidget(m_progress);
    layout->addStretch();
}

void TProFrame::ShowFrame()
{
    // All three buttons are disabled and the handlers cleared. The window's close rule also
    // refuses closing while Cancel is disabled and the page is not the last one.
    m_form.BackButton().setEnabled(false);
    m_form.NextButton().setEnabled(false);
    m_form.CancelButton().setEnabled(false);
    m_form.SetButtonHandlers({}, {});
    // StartInstall returns early once a worker exists, so showing this page again starts nothing
    // new.
    m_form.StartInstall();
}

void TProFrame::SetStatus(const QString& status)
{
    m_status->setText(status);
    // Each new status begins its own progress, so the bar drops back to 0.
    m_progress->setValue(0);
}

void TProFrame::SetProgress(int percent)
{
    m_progress->setValue(percent);
}

TEndFrame::TEndFrame(TForm1& form) : TWizardFrame(form)
{
    setObjectName(QStringLiteral("EndFrame"));
    auto* layout = new QVBoxLayout(this);
    AddPageLabel(layout, QStringLiteral("Installation Completed Successfully"), "endheadlab", TLabelStyle::Headline);
    AddLabel(layout, "Setup has finished installing " + Product(form) + " on your computer.", "endtextlab");
    m_where = AddLabel(layout, QString(), "endwherelab");
    layout->addStretch();
}

void TEndFrame::ShowFrame()
{
    const QString folder = QString::fromStdString(m_form.Folder());
    // The folder ends with a separator (StartInstall adds one), so appending the program's file
    // name gives its full path.
    m_where->setText(Product(m_form) + " was installed in " + folder + ".\n\nStart it from the application menu ("
                     + Product(m_form) + ") or run " + folder + kProgramFileName + ".");
    m_form.BackButton().setEnabled(false);
    m_form.CancelButton().setEnabled(false);
    // The caption "Finish" is also what the window's closeEvent takes as the sign that
    // installation is done.
    m_form.NextButton().setText(QStringLiteral("Finish"));
    m_form.NextButton().setEnabled(true);
    // Finishing ends the installer with code 0; Back has no handler on this page.
    m_form.SetButtonHandlers({}, [this] { m_form.End(0); });
}

} // namespace zentova
