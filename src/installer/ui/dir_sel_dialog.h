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
    void SelectFolder(const QString& folder);

private:
    void NewFolder();

    QComboBox* m_drives;
    QTreeView* m_folders;
    QFileSystemModel* m_model;
};

} // namespace zentova
