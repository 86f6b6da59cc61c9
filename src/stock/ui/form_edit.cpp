// The form field: its painting, the pointer and click rules, and the three editors it opens.
#include "stock/ui/form_edit.h"

#include "common/ui/widget_text.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace zentova {

namespace {

// AdoptEditor stores these two properties on each editor: the owning field as a QObject pointer
// and the field's tag. FormEditOf and FormTag read them back from a change handler's sender.
constexpr const char* kFieldProperty = "zentovaFormEdit";
constexpr const char* kTagProperty = "zentovaFormTag";
// The editors lie this far inside the field on every side.
constexpr int kEditorInset = 2;

// A drop-down list that tells when it closes up. Qt hides the pop-up before it takes the chosen
// entry, so the close-up is handed on once the choice has been made.
class TFormComboBox : public QComboBox {
public:
    // The callback is stored and runs only from hidePopup, once the pop-up has closed.
    TFormComboBox(QWidget* parent, std::function<void()> onClosedUp)
        : QComboBox(parent), m_onClosedUp(std::move(onClosedUp))
    {
    }

    void hidePopup() override
    {
        QComboBox::hidePopup();
        // hidePopup can run more than once for one close-up. Only the first call queues the
        // callback. Each list is made for one opening and deleted after it closes up, so the flag
        // is never reset.
        if (m_closing)
            return;
        m_closing = true;
        // The zero-delay timer runs the callback from the event loop, after the combo box has
        // taken the chosen entry. Because the timer is tied to the combo box, the callback is
        // dropped if the box is deleted first.
        QTimer::singleShot(0, this, [this] { m_onClosedUp(); });
    }

private:
    std::function<void()> m_onClosedUp;
    bool m_closing = false;
};

// A focus change that only passes through: a pop-up menu or another window took the keyboard
// for a moment, and the editor still has the focus of its window.
bool PassingFocusChange(const QFocusEvent* event)
{
    return event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason;
}

QString MemoText(const std::string& text)
{
    // Qt editors use "\n" alone, so each "\r\n" pair becomes "\n". A lone "\r" is left as it is.
    return ToQString(text).replace("\r\n", "\n");
}

std::string FromMemo(const QString& text)
{
    // `replace` changes its string in place, so a copy is converted. Stored text keeps the
    // program's "\r\n" line breaks.
    QString lines = text;
    return ToText(lines.replace("\n", "\r\n"));
}

// A two-digit year read by Qt lies in the 1900s; it belongs within 50 years of today.
QDate WithinCentury(const QDate& date, const QString& format)
{
    // Only a format with "yy" and without "yyyy" reads a two-digit year. An invalid date, or a
    // date read with four digits, comes back unchanged.
    if (!date.isValid() || format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("yy")))
        return date;
    const int thisYear = QDate::currentDate().year();
    // The parsed two digits are placed in the current century, then moved by 100 years if more
    // than 50 years away. Example: if this year ends in 40 and the text says 95, the first guess
    // is 55 years ahead, so it moves back a century. Text of 89 is 49 ahead and stays. When this
    // year ends in 80, text of 20 is 60 behind and moves forward.
    int year = thisYear - thisYear % 100 + date.year() % 100;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return QDate(year, date.month(), date.day());
}

} // namespace

TFormEdit::TFormEdit(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    // With the defaults (editable, no items, no auto date) the field starts with the I-beam
    // pointer.
    UpdateCursor();
}

TFormEdit::~TFormEdit()
{
    // A change handler may free the field (the grid is rebuilt) while its editor is still
    // reporting the change, so the editors go once control is back in the event loop.
    for (QWidget* editor : {static_cast<QWidget*>(m_lineEdit), static_cast<QWidget*>(m_memo),
                            static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_calendarPopup)})
        if (editor) {
            // An editor may outlive the field until the event loop deletes it. Removing the filter
            // keeps its events from reaching a freed field. Hiding it makes it vanish at once.
            editor->removeEventFilter(this);
            editor->hide();
            editor->deleteLater();
        }
}

void TFormEdit::SetText(const std::string& text)
{
    m_text = text;
    // While editing, the open editor covers the field, so a repaint would not show.
    if (m_state != TFormEditState::Editing)
        update();
    // A text that becomes (or stops being) a date changes what a click opens.
    UpdateCursor();
    // Putting text into the editors emits their change signals. The flag makes TextEdited and
    // MemoChanged ignore that, so OnEditChanged does not fire for a change the program made.
    m_settingEditor = true;
    if (m_lineEdit)
        m_lineEdit->setText(ToQString(text));
    if (m_memo)
        m_memo->setPlainText(MemoText(text));
    m_settingEditor = false;
}

void TFormEdit::SetEditable(bool editable)
{
    m_editable = editable;
    if (m_state != TFormEditState::Editing)
        update();
    UpdateCursor();
}

void TFormEdit::UpdateCursor()
{
    if (!m_editable)
        unsetCursor();
    else if (!m_items.empty() || (m_autoDate && TextIsDate()))
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(Qt::IBeamCursor);
}

void TFormEdit::SetItemList(std::vector<std::string> items)
{
    m_items = std::move(items);
    update();
    UpdateCursor();
}

void TFormEdit::SetItemIndex(int index)
{
    m_itemIndex = index;
    update();
}

void TFormEdit::SetAutoDate(bool autoDate)
{
    m_autoDate = autoDate;
    UpdateCursor();
}

void TFormEdit::SetCorrectText(const std::string& text)
{
    m_correctText = text;
    update();
}

void TFormEdit::SetDisplayDescrep(bool display)
{
    if (m_displayDescrep == display)
        return;
    m_displayDescrep = display;
    update();
}

QColor TFormEdit::Color() const
{
    // Without a parent widget, the field's own colour is used even when ParentColor is set.
    if (m_parentColor && parentWidget())
        return parentWidget()->palette().color(parentWidget()->backgroundRole());
    return m_color;
}

void TFormEdit::SetColor(const QColor& colour)
{
    m_color = colour;
    m_parentColor = false;
    update();
}

void TFormEdit::SetParentColor(bool parentColor)
{
    m_parentColor = parentColor;
    update();
}

void TFormEdit::SetFontColor(const QColor& colour)
{
    m_fontColor = colour;
    update();
}

void TFormEdit::SetState(TFormEditState state)
{
    m_state = state;
    update();
}

QDate TFormEdit::ReadDate(const std::string& text)
{
    // Uses the default locale. Empty or all-blank text gives an invalid date.
    const QLocale locale;
    const QString value = ToQString(text).trimmed();
    if (value.isEmpty())
        return {};
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    const QDate date = WithinCentury(locale.toDate(value, dateFormat), dateFormat);
    if (date.isValid())
        return date;
    // A short-form date-and-time text is the second try. Only its date part is kept.
    const QString dateTimeFormat = locale.dateTimeFormat(QLocale::ShortFormat);
    return WithinCentury(locale.toDateTime(value, dateTimeFormat).date(), dateTimeFormat);
}

std::string TFormEdit::DateText(const QDate& date)
{
    // The short form may have a two-digit year; ReadDate brings that back within 50 years, so a
    // date written here reads back the same.
    return ToText(QLocale().toString(date, QLocale::ShortFormat));
}

bool TFormEdit::TextIsDate() const
{
    return ReadDate(m_text).isValid();
}

std::string TFormEdit::ShownText() const
{
    // Any text wins over the list. Example: with items {"A","B"} and no text, index 1 shows "B",
    // while index 2 or -1 shows "Click to select".
    if (m_items.empty() || !m_text.empty())
        return m_text;
    if (m_itemIndex < 0 || m_itemIndex >= static_cast<int>(m_items.size()))
        return kClickToSelect;
    return m_items[static_cast<std::size_t>(m_itemIndex)];
}

QWidget* TFormEdit::CalendarPopup() const
{
    return m_calendarPopup;
}

void TFormEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor colour = Color();
    const QRect whole = rect();
    // While editing, the editor paints the inside of the field, so the background is not filled.
    if (m_state != TFormEditState::Editing)
        painter.fillRect(whole, colour);
    if (m_state != TFormEditState::Normal) {
        // The outer frame is the edit colour when editing, or when editable and under the pointer.
        // A hot field that cannot be edited gets a light grey frame. The inner one-pixel ring is
        // drawn in the background colour.
        const bool framed = m_state == TFormEditState::Editing || m_editable;
        painter.setPen(framed ? kFormEditFrameColour : QColor(Qt::lightGray));
        painter.drawRect(whole.adjusted(0, 0, -1, -1));
        painter.setPen(colour);
        painter.drawRect(whole.adjusted(1, 1, -2, -2));
        // With only the calendar open, no editor covers the inside, so it is filled here instead.
        if (m_state == TFormEditState::Editing && !m_lineEdit && !m_memo && !m_list)
            painter.fillRect(whole.adjusted(2, 2, -2, -2), colour);
    }
    // The comparison uses the stored text, not the shown text. A choice showing an entry without
    // text is compared as empty.
    const bool discrepancy = m_displayDescrep && m_text != m_correctText;
    painter.setPen(discrepancy ? QColor(Qt::red) : m_fontColor);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QStringList lines = MemoText(ShownText()).split('\n');
    for (int line = 0; line < lines.size(); ++line)
        painter.drawText(2, 2 + line * metrics.height() + metrics.ascent(), lines[line]);
}

void TFormEdit::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Only a Normal field turns Hot, so an open editor keeps the Editing state.
    if (m_state == TFormEditState::Normal)
        SetState(TFormEditState::Hot);
    // Re-applying the current flag refreshes the pointer and repaints.
    SetEditable(m_editable);
}

void TFormEdit::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_state == TFormEditState::Hot)
        SetState(TFormEditState::Normal);
}

void TFormEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the field, so dragging off before release cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

void TFormEdit::DropAndFocus()
{
    Click();
}

void TFormEdit::Click()
{
    if (!m_editable) {
        // Clearing the focus in this window makes an open editor of another field lose the focus,
        // and eventFilter then closes it.
        if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == window())
            focused->clearFocus();
        if (OnMouseClick)
            OnMouseClick(this);
        return;
    }
    // The rim of a field whose editor is open: back to that editor.
    if (m_lineEdit || m_memo) {
        (m_lineEdit ? static_cast<QWidget*>(m_lineEdit) : m_memo)->setFocus(Qt::MouseFocusReason);
        return;
    }
    if (m_list) {
        m_list->showPopup();
        return;
    }
    // The date test comes first, so a field with items whose text reads as a date opens the
    // calendar.
    if (m_autoDate && TextIsDate()) {
        if (m_calendarPopup) {
            // A second click closes the calendar: the focus holder loses the focus to nothing.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            return;
        }
        SetState(TFormEditState::Editing);
        OpenCalendar();
    } else if (!m_items.empty()) {
        SetState(TFormEditState::Editing);
        OpenList();
    } else {
        SetState(TFormEditState::Editing);
        OpenTextEditor();
    }
    // The handler runs after the editor is open and has the focus.
    if (OnMouseClick)
        OnMouseClick(this);
}

QRect TFormEdit::EditorRect() const
{
    // Both the field's geometry and its editors are in the parent's coordinates. Example: a 100x20
    // field at (10,10) gives a 96x16 editor at (12,12).
    return geometry().adjusted(kEditorInset, kEditorInset, -kEditorInset, -kEditorInset);
}

void TFormEdit::AdoptEditor(QWidget* editor)
{
    editor->setProperty(kFieldProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    editor->setProperty(kTagProperty, m_tag);
    // The filter routes the editor's key presses to OnKeyDown and its focus loss to closing.
    editor->installEventFilter(this);
}

void TFormEdit::OpenCalendar()
{
    QWidget* host = parentWidget();
    // The pop-up is a child of the parent, not the field, so it can extend below the field. It is
    // placed just under the field, 2 pixels larger than the calendar for the border.
    m_calendarPopup = new QFrame(host);
    m_calendarPopup->setObjectName("formcalendarpanel");
    m_calendarPopup->setFrameShape(QFrame::Box);
    m_calendarPopup->setAutoFillBackground(true);
    m_calendarPopup->setGeometry(x(), y() + height(), kFormCalendarWidth + 2, kFormCalendarHeight + 2);
    m_calendar = new QCalendarWidget(m_calendarPopup);
    m_calendar->setObjectName("formcalendar");
    m_calendar->setGeometry(1, 1, kFormCalendarWidth, kFormCalendarHeight);
    // Click opens the calendar only when the text reads as a date, so a date is selected here.
    m_calendar->setSelectedDate(ReadDate(m_text));
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) { SetText(DateText(date)); });
    // The zero-size button holds the keyboard focus for the pop-up. Its FocusOut in eventFilter
    // tells when the user has left the calendar.
    m_focusHolder = new QPushButton(m_calendarPopup);
    m_focusHolder->setObjectName("formcalendarholder");
    m_focusHolder->setGeometry(0, 0, 0, 0);
    m_focusHolder->setFocusPolicy(Qt::StrongFocus);
    AdoptEditor(m_focusHolder);
    m_calendarPopup->show();
    m_calendarPopup->raise();
    m_focusHolder->setFocus(Qt::MouseFocusReason);
}

void TFormEdit::CloseCalendar()
{
    if (!m_calendarPopup)
        return;
    // The selected date is written back in short form even when no day was clicked, so the text is
    // normalised.
    SetText(DateText(m_calendar->selectedDate()));
    m_calendarPopup->hide();
    m_calendarPopup->deleteLater();
    // The pointers are cleared before OnClosedUp runs, so the handler sees no editor open. The
    // calendar and holder are children of the pop-up and are deleted with it.
    m_calendarPopup = nullptr;
    m_calendar = nullptr;
    m_focusHolder = nullptr;
    SetState(TFormEditState::Normal);
    if (OnClosedUp)
        OnClosedUp(this);
}

void TFormEdit::OpenList()
{
    auto* list = new TFormComboBox(parentWidget(), [this] { ListClosedUp(); });
    m_list = list;
    list->setObjectName("formlist");
    list->setGeometry(EditorRect());
    for (const std::string& item : m_items)
        list->addItem(ToQString(item));
    // An index past the list becomes -1, which shows no entry.
    list->setCurrentIndex(m_itemIndex < static_cast<int>(m_items.size()) ? m_itemIndex : -1);
    AdoptEditor(list);
    list->show();
    list->raise();
    list->setFocus(Qt::MouseFocusReason);
    // Showing the pop-up at once means one click opens the list with its choices.
    list->showPopup();
}

void TFormEdit::ListClosedUp()
{
    if (!m_list)
        return;
    QComboBox* list = m_list;
    // Clearing the pointer first makes a second call, from the pop-up's callback or from
    // CloseEditor, return at the guard.
    m_list = nullptr;
    m_itemIndex = list->currentIndex();
    // With no entry chosen, the text becomes "Click to select" itself, not empty.
    m_text = m_itemIndex < 0 ? std::string(kClickToSelect) : ToText(list->currentText());
    list->removeEventFilter(this);
    list->hide();
    list->deleteLater();
    SetState(TFormEditState::Normal);
    UpdateCursor();
    // Last, since the handler may free the field; the list lives until the event loop.
    if (OnEditChanged)
        OnEditChanged(list);
}

void TFormEdit::OpenTextEditor()
{
    QWidget* editor = nullptr;
    m_settingEditor = true;
    if (m_multiLine) {
        m_memo = new QPlainTextEdit(MemoText(m_text), parentWidget());
        m_memo->setFrameShape(QFrame::NoFrame);
        m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_memo->document()->setDocumentMargin(0);
        connect(m_memo, &QPlainTextEdit::textChanged, this, &TFormEdit::MemoChanged);
        editor = m_memo;
    } else {
        m_lineEdit = new QLineEdit(ToQString(m_text), parentWidget());
        m_lineEdit->setFrame(false);
        m_lineEdit->setTextMargins(0, 0, 0, 0);
        connect(m_lineEdit, &QLineEdit::textChanged, this, &TFormEdit::TextEdited);
        editor = m_lineEdit;
    }
    m_settingEditor = false;
    editor->setObjectName("formtexteditor");
    editor->setFont(font());
    QPalette palette = editor->palette();
    // The editor takes the field's colours so that it matches the document around it.
    palette.setColor(QPalette::Base, Color());
    palette.setColor(QPalette::Text, m_fontColor);
    editor->setPalette(palette);
    editor->setGeometry(EditorRect());
    AdoptEditor(editor);
    editor->show();
    editor->raise();
    editor->setFocus(Qt::MouseFocusReason);
}

void TFormEdit::TextEdited()
{
    if (m_settingEditor || !m_lineEdit)
        return;
    // The stored text follows every keystroke. The handler gets the editor as sender.
    m_text = ToText(m_lineEdit->text());
    if (OnEditChanged)
        OnEditChanged(m_lineEdit);
}

void TFormEdit::MemoChanged()
{
    if (m_settingEditor || !m_memo)
        return;
    QTextDocument* document = m_memo->document();
    // A MaxLines of zero or less sets no limit.
    if (m_maxLines > 0 && document->blockCount() > m_maxLines) {
        m_settingEditor = true;
        // The line at position MaxLines goes (with the line break before it), as many times as
        // it takes: a paste may have brought several.
        while (document->blockCount() > m_maxLines) {
            // Example: with MaxLines 3 and five lines after a paste, the fourth line goes, then
            // the former fifth, leaving the first three.
            QTextCursor cursor(document->findBlockByNumber(m_maxLines - 1));
            cursor.movePosition(QTextCursor::EndOfBlock);
            const QTextBlock extra = document->findBlockByNumber(m_maxLines);
            cursor.setPosition(extra.position() + extra.length() - 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        m_settingEditor = false;
        // The caret is put at the end of the last kept line.
        QTextCursor end(document->findBlockByNumber(m_maxLines - 1));
        end.movePosition(QTextCursor::EndOfBlock);
        m_memo->setTextCursor(end);
    }
    // The trimmed text is stored with "\r\n" line breaks.
    m_text = FromMemo(m_memo->toPlainText());
    if (OnEditChanged)
        OnEditChanged(m_memo);
}

void TFormEdit::CloseTextEditor()
{
    QWidget* editor = m_lineEdit ? static_cast<QWidget*>(m_lineEdit) : m_memo;
    if (!editor)
        return;
    // The filter is removed before hiding, so the FocusOut that hiding may cause does not close
    // the editor a second time. OnClosedUp is not called here; the text is already stored from
    // each change.
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    m_lineEdit = nullptr;
    m_memo = nullptr;
    SetState(TFormEditState::Normal);
    UpdateCursor();
}

void TFormEdit::CloseEditor()
{
    if (m_lineEdit || m_memo)
        CloseTextEditor();
    else if (m_list)
        ListClosedUp();
    else if (m_calendarPopup)
        CloseCalendar();
}

bool TFormEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Events of objects other than this field's own editors pass on untouched.
    const bool ours = watched == m_lineEdit || watched == m_memo || watched == m_list || watched == m_focusHolder;
    if (!ours)
        return QWidget::eventFilter(watched, event);
    // Keys pressed on the calendar's focus holder do not reach OnKeyDown.
    if (event->type() == QEvent::KeyPress && OnKeyDown && watched != m_focusHolder)
        OnKeyDown(watched, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusOut && !PassingFocusChange(static_cast<QFocusEvent*>(event))) {
        if (watched == m_focusHolder) {
            // The calendar itself may take the focus (a day clicked): the holder gets it back
            // once this change is over, and the pop-up stays.
            QWidget* focused = QApplication::focusWidget();
            if (focused && m_calendar && (focused == m_calendar || m_calendar->isAncestorOf(focused))) {
                // The guarded pointer skips the refocus if the holder has been deleted by the time
                // the timer runs.
                QPointer<QPushButton> holder = m_focusHolder;
                QTimer::singleShot(0, this, [holder] {
                    if (holder)
                        holder->setFocus(Qt::OtherFocusReason);
                });
            } else {
                // Closing is deferred until the focus change is over. The timer is tied to the
                // field, so it is dropped if the field is freed first.
                QTimer::singleShot(0, this, [this] { CloseCalendar(); });
            }
        } else if (watched == m_lineEdit || watched == m_memo) {
            CloseTextEditor();
        }
    }
    return QWidget::eventFilter(watched, event);
}

TFormEdit* FormEditOf(QObject* object)
{
    if (!object)
        return nullptr;
    if (auto* field = qobject_cast<TFormEdit*>(object))
        return field;
    // An object without the property yields a null pointer, which the cast turns into nullptr.
    return qobject_cast<TFormEdit*>(object->property(kFieldProperty).value<QObject*>());
}

int FormTag(const QObject* object)
{
    if (!object)
        return 0;
    if (const auto* field = qobject_cast<const TFormEdit*>(object))
        return field->Tag();
    // An object without the property reads as tag 0.
    return object->property(kTagProperty).toInt();
}

} // namespace zentova
