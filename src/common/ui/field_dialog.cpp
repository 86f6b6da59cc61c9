// The field dialog window and its modal run.
#include "common/ui/field_dialog.h"

#include "common/exception.h"
#include "common/field_events.h"
#include "common/ui/back_office_look.h"
#include "common/ui/dialog_host.h"
#include "common/ui/dialog_stack.h"
#include "common/implicit_sync.h"
#include "common/ui/widget_text.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>

namespace zentova {

namespace {

// tinputform builds a TFieldDialog from a field list whose last two entries are the confirm and
// cancel captions. It runs the dialog inside a TFieldDialogSession, which sets the screen code,
// stacks, centres and shows the dialog, disables the frame and fades it in, and undoes all of that
// when it is destroyed. The buttons, Escape and the window close only record a request. A loop
// waits for a request, reads the values and runs the check, which names a wrong field or accepts.
// Field events and choice callbacks may rewrite values, and m_applying stops the writes back from
// triggering them again.
constexpr int kMargin = 8;
constexpr int kRowSpacing = 45;
constexpr int kPictureSize = 48;
constexpr int kCaptionLeft = 49;
constexpr int kInputLeft = 150;
constexpr int kInputWidth = 260;
constexpr int kInputHeight = 26;
constexpr int kMemoHeight = 44;
constexpr int kButtonWidth = 130;
constexpr int kButtonHeight = 36;
constexpr const char* kRoundedOutline = "border: 1px solid #5a6b8c; border-radius: 6px; padding: 2px 4px;"
                                        "background: white;";

// Masked fields show "#" for every character.
class THashMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // The echoed character in password mode becomes '#'.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The system keeps line breaks as CR LF; the text area works with LF.
QString MemoToWidget(const std::string& text)
{
    return ToQString(text).replace("\r\n", "\n");
}

// The reverse of MemoToWidget: "a\nb" becomes "a\r\nb".
std::string MemoFromWidget(const QString& text)
{
    QString lines = text;
    return ToText(lines.replace("\n", "\r\n"));
}

// Layout for two fields: rows at top 8 and 53, buttons at 106, window 426 x 150, confirm at x = 75
// and cancel at x = 221.
class TFieldDialog : public QDialog {
public:
    enum class TRequest { None, Confirm, Cancel };

    TFieldDialog(const std::string& title, std::vector<TFieldSpec> fields, const std::string& confirmCaption,
                 const std::string& cancelCaption);

    TRequest Request() const { return m_request; }
    void ClearRequest() { m_request = TRequest::None; }
    // The current values in field order, followed by the two button captions.
    TFieldList CurrentValues() const;
    void FocusField(int index);

protected:
    // The dialog is not closed; it stays shown until the session hides it.
    void reject() override { m_request = TRequest::Cancel; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    // AddInput sets exactly one of edit, memo and choice. The event is looked up only for Event
    // fields.
    struct TFieldControl {
        TFieldSpec spec;
        QLineEdit* edit = nullptr;
        QPlainTextEdit* memo = nullptr;
        QComboBox* choice = nullptr;
        TFieldEvent event;
    };

    QWidget* AddInput(TFieldControl& field, int row);
    void RunFieldEvent(TFieldControl& field);
    void RunChoiceChange(const TFieldControl& field);
    void ApplyValues(const TFieldList& values);

    // The lambdas in AddInput hold references to these elements, so the vector must not grow once
    // the inputs exist.
    std::vector<TFieldControl> m_fields;
    std::string m_confirmCaption;
    std::string m_cancelCaption;
    TRequest m_request = TRequest::None;
    // True while the dialog writes values into its own inputs, so the change signals this raises
    // run no field event or choice callback.
    bool m_applying = false;
};

TFieldDialog::TFieldDialog(const std::string& title, std::vector<TFieldSpec> fields,
                           const std::string& confirmCaption, const std::string& cancelCaption)
    : m_confirmCaption(confirmCaption), m_cancelCaption(cancelCaption)
{
    setObjectName("frmwindow");
    setWindowTitle(ToQString(title));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    setWindowModality(Qt::ApplicationModal);

    for (auto& spec : fields) {
        TFieldControl control;
        if (spec.kind == TFieldKind::Event)
            control.event = FieldEvents().Find(spec.eventNumber);
        control.spec = std::move(spec);
        m_fields.push_back(std::move(control));
    }
    // Inputs are made only after every field is in m_fields, so no reallocation can leave a
    // lambda's reference dangling.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const int row = static_cast<int>(i);
        const QString number = QString::number(row + 1);
        const int top = kMargin + row * kRowSpacing;

        auto* picture = new QLabel(this);
        picture->setObjectName("frmfield" + number + "nox");
        picture->setPixmap(StepNumberPicture(number));
        picture->setAccessibleName(number);
        picture->setGeometry(kMargin, top - 2, kPictureSize, kPictureSize);

        auto* caption = new QLabel(ToQString(m_fields[i].spec.caption), this);
        caption->setObjectName("frmfield" + number + "lab");
        caption->setWordWrap(true);  // long captions take two lines beside the input
        caption->setGeometry(kMargin + kCaptionLeft, top, kInputLeft - kCaptionLeft - 4, kInputHeight + 14);

        QWidget* input = AddInput(m_fields[i], row);
        input->setObjectName("frmfield" + number + "box");
        input->setAccessibleName(ToQString(m_fields[i].spec.caption));
        caption->setBuddy(input);
    }

    const int buttonsTop = kMargin + static_cast<int>(m_fields.size()) * kRowSpacing + kMargin;
    const int width = kMargin + kInputLeft + kInputWidth + kMargin;
    auto* confirm = new QPushButton(ToQString(confirmCaption), this);
    confirm->setObjectName("frmconfirmbtn");
    confirm->setAccessibleName(ToQString(confirmCaption));
    // Enter presses confirm.
    confirm->setDefault(true);
    confirm->setGeometry(width / 2 - kButtonWidth - kMargin, buttonsTop, kButtonWidth, kButtonHeight);
    connect(confirm, &QPushButton::clicked, this, [this] { m_request = TRequest::Confirm; });

    auto* cancel = new QPushButton(ToQString(cancelCaption), this);
    cancel->setObjectName("frmcancelbtn");
    cancel->setAccessibleName(ToQString(cancelCaption));
    cancel->setGeometry(width / 2 + kMargin, buttonsTop, kButtonWidth, kButtonHeight);
    connect(cancel, &QPushButton::clicked, this, [this] { m_request = TRequest::Cancel; });

    setFixedSize(width, buttonsTop + kButtonHeight + kMargin);
}

QWidget* TFieldDialog::AddInput(TFieldControl& field, int row)
{
    // Inputs sit 7 pixels below their row's top. A memo starts 8 pixels higher still and is 44
    // high.
    const int top = kMargin + row * kRowSpacing + 7;
    const QRect bounds(kMargin + kInputLeft, top, kInputWidth, kInputHeight);
    const TFieldSpec& spec = field.spec;
    switch (spec.kind) {
    case TFieldKind::Memo: {
        field.memo = new QPlainTextEdit(MemoToWidget(spec.value), this);
        field.memo->setStyleSheet(kRoundedOutline);
        field.memo->setGeometry(bounds.x(), top - 8, kInputWidth, kMemoHeight);
        return field.memo;
    }
    case TFieldKind::Choice: {
        field.choice = new QComboBox(this);
        for (const auto& choice : spec.choices)
            field.choice->addItem(ToQString(choice));
        // The start choice is set before the signal is connected, so it does not run
        // RunChoiceChange.
        field.choice->setCurrentIndex(spec.startChoice);
        field.choice->setGeometry(bounds);
        connect(field.choice, &QComboBox::currentIndexChanged, this, [this, &field] { RunChoiceChange(field); });
        return field.choice;
    }
    default: break;
    }
    field.edit = new QLineEdit(ToQString(spec.value), this);
    field.edit->setStyleSheet(kRoundedOutline);
    field.edit->setGeometry(bounds);
    if (spec.kind == TFieldKind::Masked) {
        auto* style = new THashMaskStyle;
        // Parenting the style to the edit deletes it with the edit.
        style->setParent(field.edit);
        field.edit->setStyle(style);
        field.edit->setEchoMode(QLineEdit::Password);
    }
    if (spec.kind == TFieldKind::Event)
        connect(field.edit, &QLineEdit::textChanged, this, [this, &field] { RunFieldEvent(field); });
    return field.edit;
}

// The event may change the text in place. Only a changed text is written back, under the guard,
// because setText raises textChanged again; the cursor is put back where it was.
void TFieldDialog::RunFieldEvent(TFieldControl& field)
{
    if (m_applying)
        return;
    std::string text = ToText(field.edit->text());
    const std::string before = text;
    field.event(text);
    if (text != before) {
        m_applying = true;
        const int cursor = field.edit->cursorPosition();
        field.edit->setText(ToQString(text));
        field.edit->setCursorPosition(cursor);
        m_applying = false;
    }
}

// The callback gets every current value, button captions included, and may change any of them; the
// changes are then written into the inputs.
void TFieldDialog::RunChoiceChange(const TFieldControl& field)
{
    if (m_applying || !field.spec.onChoiceChange)
        return;
    TFieldList values = CurrentValues();
    field.spec.onChoiceChange(values);
    ApplyValues(values);
}

void TFieldDialog::ApplyValues(const TFieldList& values)
{
    m_applying = true;
    // Only entries both lists have are applied, so the trailing button captions are ignored. A
    // choice takes its index from the text with atoi: "2" selects index 2, and text that is not a
    // number gives 0.
    for (std::size_t i = 0; i < m_fields.size() && i < values.size(); ++i) {
        TFieldControl& field = m_fields[i];
        const QString value = ToQString(values[i].text);
        if (field.edit && field.edit->text() != value)
            field.edit->setText(value);
        else if (field.memo && field.memo->toPlainText() != MemoToWidget(values[i].text))
            field.memo->setPlainText(MemoToWidget(values[i].text));
        else if (field.choice)
            field.choice->setCurrentIndex(std::atoi(values[i].text.c_str()));
    }
    m_applying = false;
}

// Choice fields give their index as text and memos their text in CR LF form. The second member of
// every entry is left empty.
TFieldList TFieldDialog::CurrentValues() const
{
    TFieldList values;
    for (const auto& field : m_fields) {
        if (field.edit)
            values.push_back({ToText(field.edit->text()), {}});
        else if (field.memo)
            values.push_back({MemoFromWidget(field.memo->toPlainText()), {}});
        else
            values.push_back({std::to_string(field.choice->currentIndex()), {}});
    }
    values.push_back({m_confirmCaption, {}});
    values.push_back({m_cancelCaption, {}});
    return values;
}

// An index outside the fields does nothing. A choice opens its list, and an edit selects all its
// text so typing replaces it.
void TFieldDialog::FocusField(int index)
{
    if (index < 0 || index >= static_cast<int>(m_fields.size()))
        return;
    TFieldControl& field = m_fields[index];
    if (field.choice) {
        field.choice->setFocus();
        field.choice->showPopup();
    } else if (field.memo) {
        field.memo->setFocus();
    } else {
        field.edit->setFocus();
        field.edit->selectAll();
    }
}

void TFieldDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OpenHelp(this);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Puts the program back as it was before the dialog, also when a check throws.
class TFieldDialogSession {
public:
    // The frame is disabled only when it was enabled, so the destructor never enables a frame that
    // was disabled beforehand. The dialog is centred before it is shown.
    explicit TFieldDialogSession(TFieldDialog& dialog) : m_dialog(dialog), m_host(DialogHost())
    {
        m_previousScreen = m_host.CurrentScreen();
        m_host.SetCurrentScreen(kIFormScreen);
        DialogWindows().Push(&dialog);
        CentreOnOwner(dialog);
        dialog.show();
        if (QWidget* frame = m_host.FrameWindow(); frame && frame->isEnabled()) {
            m_frame = frame;
            frame->setEnabled(false);
        }
        m_host.Blend(TBlendDirection::Show, &dialog);
        dialog.activateWindow();
    }

    // Undoes the constructor's steps. m_frame is a QPointer, so a frame destroyed meanwhile is not
    // touched.
    ~TFieldDialogSession()
    {
        m_host.Blend(TBlendDirection::Hide, &m_dialog);
        if (m_frame)
            m_frame->setEnabled(true);
        DialogWindows().Pop(&m_dialog);
        m_dialog.hide();
        m_host.SetCurrentScreen(m_previousScreen);
    }

private:
    TFieldDialog& m_dialog;
    TDialogHost& m_host;
    QPointer<QWidget> m_frame;
    int m_previousScreen = kVoidScreen;
};

} // namespace

// Fewer than two entries throws ERangeError. Cancel clears the fields and returns false.
// Acceptance replaces them with the dialog's values, the two captions included, and returns true.
bool tinputform(const std::string& title, const TFieldCheck& check, TFieldList& fields)
{
    if (fields.size() < 2)
        throw ERangeError("A field list needs the captions of its two buttons");
    InstallCaptionHelp();
    TFieldDialog dialog(title, ParseFieldList(fields), fields[fields.size() - 2].text, fields.back().text);
    bool accepted = false;
    TFieldList values;
    {
        TFieldDialogSession session(dialog);
        dialog.FocusField(0);
        while (true) {
            // Waits through ModalWaitUntil until a button, Escape or the window close records a
            // request.
            ModalWaitUntil([&dialog] { return dialog.Request() != TFieldDialog::TRequest::None; });
            if (dialog.Request() == TFieldDialog::TRequest::Cancel)
                break;
            values = dialog.CurrentValues();
            // Without a check the first confirm is accepted. A wrong index outside the fields
            // leaves the focus as it is and the dialog open.
            const int wrongField = check ? check(values) : -1;
            if (wrongField < 0) {
                accepted = true;
                break;
            }
            // Clearing the request makes the next wait last until a new click.
            dialog.ClearRequest();
            dialog.FocusField(wrongField);
        }
    }
    // The session has ended by here, so the program is restored before the fields change; an
    // exception thrown by the check also restores it.
    if (!accepted) {
        fields.clear();
        return false;
    }
    fields = std::move(values);
    return true;
}

} // namespace zentova
