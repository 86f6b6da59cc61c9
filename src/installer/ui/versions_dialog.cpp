// The upgrade question.
#include "installer/ui/versions_dialog.h"

#include "installer/ui/wizard_pages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentova {

// The caller reads the result of exec: Accepted means upgrade the earlier installation, Rejected
// means install anew.
TVersionsDialog::TVersionsDialog(const std::string& installed, const std::string& toInstall, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VersionsDialog"));
    setWindowTitle(QStringLiteral("User Input Required"));
    // Laid out as the wizard's pages are: the question as the bold headline, the versions below
    // it, the buttons at the bottom on the right.
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // A headline label is bold; the name "questionlab" lets the label be found by object name.
    AddPageLabel(layout,
                 QStringLiteral("An existing installation of Zentova has been detected. If you upgrade you will NOT "
                                "lose any existing data."),
                 "questionlab", TLabelStyle::Headline);
    auto* versions = new QGridLayout;
    // Column 1, the version values, takes the spare width, so the captions keep their natural
    // size.
    versions->setColumnStretch(1, 1);
    versions->setHorizontalSpacing(16);
    // Each row pairs a plain caption in column 0 with a named value label in column 1.
    auto addRow = [&](int row, const char* caption, const std::string& version, const char* name) {
        versions->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
        auto* value = new QLabel(QString::fromStdString(version));
        value->setObjectName(QString::fromLatin1(name));
        versions->addWidget(value, row, 1);
    };
    addRow(0, "Installed Version:", installed, "installedlab");
    addRow(1, "Version To Be Installed:", toInstall, "newversionlab");
    layout->addLayout(versions);
    // The stretch pushes the buttons to the bottom of the dialog.
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* upgrade = new QPushButton(QStringLiteral("&Upgrade"));
    upgrade->setObjectName(QStringLiteral("UpgradeButton"));
    // As the default button, Upgrade answers Enter.
    upgrade->setDefault(true);
    auto* fresh = new QPushButton(QStringLiteral("New Installation"));
    fresh->setObjectName(QStringLiteral("NewInstallButton"));
    buttons->addStretch();
    buttons->addWidget(upgrade);
    buttons->addWidget(fresh);
    layout->addLayout(buttons);
    // Closing the dialog or pressing Escape rejects it, the same as "New Installation".
    connect(upgrade, &QPushButton::clicked, this, &QDialog::accept);
    connect(fresh, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace zentova
