// The folder chooser.
#include "installer/ui/dir_sel_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace zentova {

TDirSelDialog::TDirSelDialog(const std::string& startFolder, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DirSelDialog"));
    setWindowTitle(QStringLiteral("Browse for Folder"));
    auto* layout = new QVBoxLayout(this);
    m_drives = new QComboBox;
    m_drives->setObjectName(QStringLiteral("drivebox"));
    // Only volumes that report valid and ready are listed, by root path. Activating one hands that
    // path to SelectFolder, which jumps the tree there.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            m_drives->addItem(volume.rootPath());
    layout->addWidget(m_drives);
    m_model = new QFileSystemModel(this);
    // The tree shows folders only, without the "." and ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Setting the root makes the model start reading from "/". Indexes for deeper paths become
    // valid only as the model loads them in the background.
    m_model->setRootPath(QStringLiteral("/"));
    m_folders = new QTreeView;
    m_folders->setObjectName(QStringLiteral("folderbox"));
    m_folders->setModel(m_model);
    // Only column 0, the folder name, stays visible.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_folders->hideColumn(column);
    layout->addWidget(m_folders);
    auto* buttons = new QHBoxLayout;
    auto* newFolder = new QPushButton(QStringLiteral("New Folder"));
    newFolder->setObjectName(QStringLiteral("NewFolderButton"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(newFolder);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(newFolder, &QPushButton::clicked, this, [this] { NewFolder(); });
    connect(m_drives, &QComboBox::textActivated, this, [this](const QString& root) { SelectFolder(root); });
    // The model reads folders in the background: each folder it finishes may hold the one to
    // show, which is then selected and scrolled into view.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this] { ShowWanted(); });
    // A folder the user picks is theirs: the chooser stops moving to the one it opened at.
    connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // m_showing is true only while ShowWanted moves the selection itself. Any other change of
        // the current item, by click or key, clears m_wanted, so later directoryLoaded calls leave
        // the tree where the user put it.
        if (!m_showing)
            m_wanted.clear();
    });
    // This runs after the connections, so a start folder the model has not read yet is still
    // reached later through directoryLoaded.
    SelectFolder(QString::fromStdString(startFolder));
    resize(420, 420);
}

void TDirSelDialog::SelectFolder(const QString& folder)
{
    // The wanted folder is stored first, so a try that fails now is repeated on every later
    // directoryLoaded.
    m_wanted = folder;
    ShowWanted();
}

void TDirSelDialog::ShowWanted()
{
    if (m_wanted.isEmpty())
        return;
    // The index is invalid until the model has loaded the path. ShowWanted then returns quietly
    // and waits for the next loaded folder.
    const QModelIndex index = m_model->index(m_wanted);
    if (!index.isValid())
        return;
    // The flag brackets only this call, so the currentChanged handler can tell this move from the
    // user's.
    if (m_folders->currentIndex() != index) {
        m_showing = true;
        m_folders->setCurrentIndex(index);
        m_showing = false;
    }
    // The scroll runs even when the folder is already current, so each loaded folder centres it
    // again until the user picks another.
    m_folders->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

std::string TDirSelDialog::SelectedFolder() const
{
    return m_model->filePath(m_folders->currentIndex()).toStdString();
}

void TDirSelDialog::NewFolder()
{
    bool ok = false;
    // ok stays false when the user cancels the input box.
    const QString name = QInputDialog::getText(this, QStringLiteral("User Input Required"),
                                               QStringLiteral("New Directory Name:"), QLineEdit::Normal, {}, &ok);
    if (!ok || name.isEmpty())
        return;
    // The new folder goes below whatever folder is current in the tree.
    const QString parent = QString::fromStdString(SelectedFolder());
    // A name with separators or ".." would make a folder somewhere else than below the current one.
    if (name.contains('/') || name == "." || name == ".." || !QDir(parent).mkdir(name)) {
        QMessageBox::warning(this, QStringLiteral("Cannot Create"), QStringLiteral("Cannot create the folder ") + name);
        return;
    }
    // The new folder may not be in the model yet; SelectFolder keeps it wanted until a
    // directoryLoaded makes its index valid.
    SelectFolder(QDir(parent).filePath(name));
}

} // namespace zentova
