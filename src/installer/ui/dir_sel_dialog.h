// TDirSelDialog, the folder chooser of the destination page: a list of drives (mounted
// volumes), a folder tree, "OK", "Cancel" and "New Folder".
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QTreeView>

#include <string>

namespace zentova {

class TDirSelDialog : public QDialog {
public:
    TDirSelDialog(const std::string& startFolder, QWidget* parent);
    // The folder selected when OK was pressed.
    std::string SelectedFolder() const;
    // Selects the folder and scrolls it into view, also once the model has read its way to it.
    void SelectFolder(const QString& folder);
    QTreeView& FolderList() { return *m_folders; }

private:
    void NewFolder();
    void ShowWanted();

    QComboBox* m_drives;
    QTreeView* m_folders;
    QFileSystemModel* m_model;
    QString m_wanted;     // the folder to show until the user picks another
    bool m_showing = false;
};

} // namespace zentova
