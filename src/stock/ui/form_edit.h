// A form field laid over a printed document: it looks like the document's own text until it is
// clicked, and then opens the editor its content calls for (a one-line edit, a memo, a drop-down
// list or a month calendar) for as long as that editor keeps the focus. The field grid that
// lays one field over each table cell of an order is form_grid.h.
//
// Use: create it on the widget that shows the document, give it a geometry, a colour and a text
// (or an item list for a choice), and set the handlers. `OnEditChanged` tells every change the
// user makes, with the editor as sender; `FormEditOf` finds the field from that sender and
// `FormTag` reads the tag the field handed to its editor. Texts are the program's single-byte
// text; line breaks are "\r\n".
#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QKeyEvent;

namespace zentova {

// What a choice field shows while it has no text.
inline constexpr const char* kClickToSelect = "Click to select";
// The frame of a field that is being edited, or that is editable and under the pointer.
inline constexpr QColor kFormEditFrameColour{99, 117, 214};
// The pop-up of a date field: a month calendar with a one-pixel border round it.
inline constexpr int kFormCalendarWidth = 176;
inline constexpr int kFormCalendarHeight = 153;

enum class TFormEditState { Normal, Hot, Editing };

class TFormEdit : public QWidget {
    Q_OBJECT
public:
    // The sender is the editor that changed the value (edit, memo or list), or the field itself.
    using TNotifyEvent = std::function<void(QObject* sender)>;
    using TKeyEvent = std::function<void(QObject* sender, QKeyEvent* event)>;

    explicit TFormEdit(QWidget* parent);
    ~TFormEdit() override;

    const std::string& Text() const { return m_text; }
    // Stores the text and repaints unless editing; an open text editor takes the text too. The
    // pointer shape follows (a date field's text may have stopped being a date).
    void SetText(const std::string& text);

    bool Editable() const { return m_editable; }
    // Stores the flag, repaints unless editing and sets the pointer: a hand over a choice or a
    // date, an I-beam over other editable text, the default pointer otherwise.
    void SetEditable(bool editable);

    // The choices: when not empty, a click opens a drop-down list of them.
    std::vector<std::string>& GetItemList() { return m_items; }
    const std::vector<std::string>& GetItemList() const { return m_items; }
    void SetItemList(std::vector<std::string> items);
    // The chosen entry of the item list; -1 for none.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);

    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool multiLine) { m_multiLine = multiLine; }
    // The most lines that the memo of a multi-line field keeps (3 unless set).
    int MaxLines() const { return m_maxLines; }
    void SetMaxLines(int maxLines) { m_maxLines = maxLines; }
    // When the text reads as a date, a click opens a month calendar.
    bool AutoDate() const { return m_autoDate; }
    void SetAutoDate(bool autoDate);

    // The reference value: with DisplayDescrep set, a text that differs from it is drawn red.
    const std::string& CorrectText() const { return m_correctText; }
    void SetCorrectText(const std::string& text);
    bool DisplayDescrep() const { return m_displayDescrep; }
    // Stores the flag and repaints when it changed.
    void SetDisplayDescrep(bool display);

    QColor Color() const;
    // The field's own colour (which also ends ParentColor).
    void SetColor(const QColor& colour);
    // With ParentColor the field takes the colour of the widget it lies on.
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool parentColor);
    // The text colour when no discrepancy is shown (black unless set).
    void SetFontColor(const QColor& colour);

    // Handed on to every editor the field opens.
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    TFormEditState State() const { return m_state; }
    // Stores the state and repaints.
    void SetState(TFormEditState state);

    // True when the text converts to a date in the locale's short date (or date and time) form.
    bool TextIsDate() const;
    // The date of the text in the locale's short date form; a two-digit year falls within 50
    // years of today. Invalid when the text is no date.
    static QDate ReadDate(const std::string& text);
    static std::string DateText(const QDate& date);

    // Does what a click does (to put the user into a field that a check found wrong).
    void DropAndFocus();

    // The text as painted: a choice without text shows the chosen entry or "Click to select".
    std::string ShownText() const;
    // The editors open now, if any (for the purchase window and its tests).
    QLineEdit* LineEditor() const { return m_lineEdit; }
    QPlainTextEdit* MemoEditor() const { return m_memo; }
    QComboBox* ListEditor() const { return m_list; }
    QCalendarWidget* Calendar() const { return m_calendar; }
    QWidget* CalendarPopup() const;
    QPushButton* CalendarFocusHolder() const { return m_focusHolder; }
    // Closes whatever editor is open, as if it had lost the focus.
    void CloseEditor();

    TNotifyEvent OnEditChanged;
    TNotifyEvent OnClosedUp;
    TNotifyEvent OnMouseClick;
    TKeyEvent OnKeyDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Click();
    void OpenCalendar();
    void CloseCalendar();
    void OpenList();
    void ListClosedUp();
    void OpenTextEditor();
    void TextEdited();
    void MemoChanged();
    void CloseTextEditor();
    // Gives an editor the field's tag, key handler and a way back to the field.
    void AdoptEditor(QWidget* editor);
    QRect EditorRect() const;
    void UpdateCursor();

    std::string m_text;
    bool m_editable = true;
    std::vector<std::string> m_items;
    int m_itemIndex = -1;
    bool m_multiLine = false;
    int m_maxLines = 3;
    bool m_autoDate = false;
    std::string m_correctText;
    bool m_displayDescrep = false;
    QColor m_color = Qt::white;
    bool m_parentColor = false;
    QColor m_fontColor = Qt::black;
    int m_tag = 0;
    TFormEditState m_state = TFormEditState::Normal;

    QPointer<QLineEdit> m_lineEdit;
    QPointer<QPlainTextEdit> m_memo;
    QPointer<QComboBox> m_list;
    QPointer<QFrame> m_calendarPopup;
    QPointer<QCalendarWidget> m_calendar;
    QPointer<QPushButton> m_focusHolder;
    // Set while the field itself puts text into an editor, so that it is not taken as typing.
    bool m_settingEditor = false;
};

// The field an editor belongs to (the sender of OnEditChanged), or the field itself; nullptr for
// anything else.
TFormEdit* FormEditOf(QObject* object);
// The tag the field handed to its editor, or the field's own tag; 0 for anything else.
int FormTag(const QObject* object);

} // namespace zentova
