// The users screen.
#include "store/ui/users_screen.h"

#include "common/field_list.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/typed_change_box.h"
#include "common/ui/widget_text.h"
#include "store/data_store.h"
#include "store/ui/manager_access.h"
#include "store/user_checks.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>

namespace zentova {

namespace {

// "USR" is the live users file. "USR2" holds its contents as they were on entry, for a restoring
// leave.
constexpr const char* kUsersFile = "USR";
constexpr const char* kWorkingCopy = "USR2";

// The list never shows a password.
QString ListText(const TUserRecord& user)
{
    // The suffix is always three "#" signs, whatever the password is.
    return ToQString(user.name + " (###)");
}

} // namespace

TUsersPanel::TUsersPanel(TUsers& users, QWidget* parent) : TEditPanel(parent), m_users(users)
{
    setObjectName("usrpanel");
    resize(560, 340);

    m_list = new QListWidget(this);
    m_list->setObjectName("usrlistbox");
    m_list->setAccessibleName("Users");
    m_list->setGeometry(20, 20, 250, 250);
    // Rows changed by Redraw itself are filtered out in RowChanged through `m_redrawing`.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { RowChanged(row); });

    auto* nameCaption = new QLabel("Name:", this);
    nameCaption->setObjectName("usrnamelab");
    nameCaption->setGeometry(290, 20, 90, 22);
    m_name = new QLineEdit(this);
    m_name->setObjectName("usrnamebox");
    m_name->setAccessibleName("Name");
    m_name->setGeometry(380, 20, 160, 22);
    nameCaption->setBuddy(m_name);

    auto* passwordCaption = new QLabel("Password:", this);
    passwordCaption->setObjectName("usrpasslab");
    passwordCaption->setGeometry(290, 56, 90, 22);
    m_password = new QLineEdit(this);
    m_password->setObjectName("usrpassbox");
    m_password->setAccessibleName("Password");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(380, 56, 160, 22);
    passwordCaption->setBuddy(m_password);

    // Both boxes share one handler, because a change to either one commits the name and the
    // password together.
    TTypedChangeBox::Attach(m_name, [this] { BoxLeft(); });
    TTypedChangeBox::Attach(m_password, [this] { BoxLeft(); });

    auto* add = AddButton(this, "usraddbtn", "Add", {290, 110, 250, 32});
    m_change = AddButton(this, "usrchpassbtn", "Change Password", {290, 150, 250, 32});
    m_delete = AddButton(this, "usrdelbtn", "Delete This User", {290, 190, 250, 32});
    connect(add, &QPushButton::clicked, this, [this] { AddClicked(); });
    connect(m_change, &QPushButton::clicked, this, [this] { ChangePasswordClicked(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteClicked(); });

    AddSaveAreas("usr", {290, 290});
    // The list is filled once at construction, so it shows the users even before the first Enter.
    Redraw();
}

void TUsersPanel::Enter()
{
    // The copy is taken on each entry, so "Don't Save" goes back to the users as they were when
    // this screen was entered.
    LogicalCopyFile(kUsersFile, kWorkingCopy);
    SetChanged(false);
    // With no selection, ShowSelected empties and disables the boxes and the two buttons that act
    // on a user.
    m_users.SelectUser(kNoUser);
    Redraw();
}

void TUsersPanel::Leave(TLeaveChoice choice)
{
    // The file is saved first on both paths. On restore, it is then overwritten by the working
    // copy.
    m_users.SaveUsers(kUsersFile);
    if (choice == TLeaveChoice::Restore) {
        LogicalCopyFile(kWorkingCopy, kUsersFile);
        // The in-memory list is emptied before reloading, so after a restore it matches the entry
        // copy.
        m_users.ClearUsers();
        m_users.LoadUsers(kUsersFile);
    }
    SetChanged(false);
    Redraw();
}

void TUsersPanel::Redraw()
{
    // clear, addItem and setCurrentRow all emit currentRowChanged, and the flag keeps those
    // signals from changing the selection.
    m_redrawing = true;
    m_list->clear();
    for (const TUserRecord& user : m_users.Users())
        m_list->addItem(ListText(user));
    // The list row is set from the users' selection, so list rows and user indices stay one to
    // one.
    m_list->setCurrentRow(m_users.SelectedUser());
    m_redrawing = false;
    // ShowSelected runs after the flag is lowered, so the boxes match the selection that was just
    // set.
    ShowSelected();
}

void TUsersPanel::ShowSelected()
{
    const int selected = m_users.SelectedUser();
    const bool any = selected != kNoUser;
    m_name->setText(any ? ToQString(m_users.Users()[selected].name) : QString());
    // The stored number is put into a box that echoes as a password, so it is never visible on
    // screen.
    m_password->setText(any ? QString::number(m_users.Users()[selected].password) : QString());
    for (QWidget* control : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_password),
                             static_cast<QWidget*>(m_change), static_cast<QWidget*>(m_delete)})
        control->setEnabled(any);
}

void TUsersPanel::RowChanged(int row)
{
    if (m_redrawing)
        return;
    // The row is used directly as the user index, which holds because Redraw adds one item per
    // user in order.
    m_users.SelectUser(row);
    ShowSelected();
}

void TUsersPanel::BoxLeft()
{
    const int selected = m_users.SelectedUser();
    // The alert of a refusal disables the window, which takes the focus from the other box too;
    // that box must not be checked again while the first refusal is still shown.
    if (selected == kNoUser || m_checkingBoxes)
        return;
    // The rollback lowers the flag on every way out of this method, including the early return
    // after a refusal and any exception.
    const QScopedValueRollback checking(m_checkingBoxes, true);
    const std::string name = ToText(m_name->text());
    const std::string password = ToText(m_password->text());
    // A typed name or password obeys the same rules as in the dialogs: two users with one
    // password would sign in as whichever comes first.
    if (ShowFormCheck(UserNameCheck(m_users, name, selected)) >= 0 ||
        ShowFormCheck(PassCheck(m_users, password, TExclude::SelectedUser)) >= 0) {
        // After a refusal, both boxes are reset to the stored values, and the typed text is
        // discarded.
        ShowSelected();
        return;
    }
    m_users.SetSelectedName(name);
    // stoi runs only after PassCheck has accepted the text, and its result is narrowed to 16 bits.
    m_users.SetSelectedPassword(static_cast<std::uint16_t>(std::stoi(password)));
    Redraw();
    // The commit is written to USR at once; the entry copy in USR2 is untouched.
    m_users.SaveUsers(kUsersFile);
}

void TUsersPanel::SaveChange()
{
    // SaveChange marks the screen changed, refreshes the list and writes USR. USR2 still allows
    // "Don't Save" to go back.
    SetChanged(true);
    Redraw();
    m_users.SaveUsers(kUsersFile);
}

void TUsersPanel::AddClicked()
{
    TFieldList fields{PlainField("Name"), PlainField("Password"), {"Create", {}}, {"Don't Create", {}}};
    const auto check = [this](const TFieldList& values) {
        return ShowFormCheck(UsrAddCheck(m_users, values[0].text, values[1].text));
    };
    if (!tinputform("New User", check, fields))
        return;
    // The new user is created empty, and the dialog's name and password are then put through the
    // boxes rather than straight into the user.
    m_users.AddProvisionalUser();
    SaveChange();
    // The password first: the name's leave handler checks the password box as well.
    SetBoxVal(m_password, fields[1].text);
    SetBoxVal(m_name, fields[0].text);
}

void TUsersPanel::ChangePasswordClicked()
{
    const int selected = m_users.SelectedUser();
    if (selected == kNoUser)
        return;
    // The field starts empty rather than showing the password in the clear.
    TFieldList fields{PlainField("New Password"), {"Change", {}}, {"Don't Change", {}}};
    const auto check = [this](const TFieldList& values) {
        return ShowFormCheck(PassCheck(m_users, values[0].text, TExclude::SelectedUser));
    };
    // The dialog title includes the selected user's name, for example "Change Ann's Password".
    if (!tinputform("Change " + m_users.Users()[selected].name + "'s Password", check, fields))
        return;
    // The text is converted only after PassCheck has accepted it, and the value is narrowed to 16
    // bits as in BoxLeft.
    m_users.SetSelectedPassword(static_cast<std::uint16_t>(std::stoi(fields[0].text)));
    SaveChange();
}

void TUsersPanel::DeleteClicked()
{
    if (m_users.SelectedUser() == kNoUser)
        return;
    // Deleting happens without a confirmation; SaveChange then redraws the list and writes USR.
    m_users.DeleteSelectedUser();
    SaveChange();
}

TUsersScreen::TUsersScreen(TScreenNavigator& flow, TUsers& users, QWidget* owner)
    : TScreen(TScreenCode::User), m_flow(flow), m_panel(new TUsersPanel(users, owner))
{
    m_panel->hide();
    ConnectEditPanel(flow, Code(), *m_panel);
}

bool TUsersScreen::Leave(TScreenCode target)
{
    // A true result from DiscardEdits means the working copy is brought back; otherwise the edits
    // are kept.
    const bool discard = m_flow.DiscardEdits(target, {TScreenCode::Void}, m_flow.Changed(Code()), kUsersScreenTitle);
    m_panel->Leave(discard ? TLeaveChoice::Restore : TLeaveChoice::Keep);
    m_panel->hide();
    // Leaving is never refused; the only choice made here is keep or restore.
    return true;
}

void TUsersScreen::Enter(TScreenCode)
{
    // The working copy is taken and the panel redrawn before the shell shows the panel.
    m_panel->Enter();
    ShellWindows().Interchange(m_panel, kUsersScreenTitle);
}

} // namespace zentova
