// The typed-change protocol attached to edit boxes.
#include "common/ui/typed_change_box.h"

#include "common/exception.h"
#include "common/ui/widget_text.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace zentova {

namespace {

// Of finds the protocol by this object name, searching only the box's direct children.
constexpr const char* kObjectName = "typedchange";

} // namespace

TTypedChangeBox::TTypedChangeBox(QObject* box, std::function<void(const std::string&)> setText,
                                 std::function<void()> onLeave)
    : QObject(box), m_setText(std::move(setText)), m_onLeave(std::move(onLeave))
{
    setObjectName(kObjectName);
    // With the box as parent, the protocol is deleted along with the box. The filter lets it see
    // the box's focus and key events before the box handles them.
    box->installEventFilter(this);
}

TTypedChangeBox* TTypedChangeBox::Attach(QLineEdit* box, std::function<void()> onLeave)
{
    auto* protocol = new TTypedChangeBox(
        box, [box](const std::string& text) { box->setText(ToQString(text)); }, std::move(onLeave));
    // Every text change reaches m_change, whether the user typed it or m_setText put it in. It
    // arrives alongside the focus and key calls from eventFilter.
    connect(box, &QLineEdit::textChanged, protocol, [protocol] { protocol->m_change.TextChanged(); });
    return protocol;
}

TTypedChangeBox* TTypedChangeBox::Attach(QPlainTextEdit* box, std::function<void()> onLeave)
{
    auto* protocol = new TTypedChangeBox(
        box, [box](const std::string& text) { box->setPlainText(ToQString(text)); }, std::move(onLeave));
    connect(box, &QPlainTextEdit::textChanged, protocol, [protocol] { protocol->m_change.TextChanged(); });
    return protocol;
}

TTypedChangeBox* TTypedChangeBox::Of(QObject* box)
{
    return box ? box->findChild<TTypedChangeBox*>(kObjectName, Qt::FindDirectChildrenOnly) : nullptr;
}

void TTypedChangeBox::SetValue(const std::string& text)
{
    m_setText(text);
    // MarkChanged comes after m_setText, so the changed state is forced even when no key was
    // pressed or focus held. That lets Leave below run the handler.
    m_change.MarkChanged();
    Leave();
}

void TTypedChangeBox::Leave()
{
    // The handler runs only when FocusLost reports true and a handler was given; an empty
    // m_onLeave is skipped.
    if (m_change.FocusLost() && m_onLeave)
        m_onLeave();
}

bool TTypedChangeBox::eventFilter(QObject* watched, QEvent* event)
{
    // Events of any other watched object are ignored.
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::FocusIn: m_change.FocusGained(); break;
        case QEvent::KeyPress: m_change.KeyPressed(); break;
        case QEvent::FocusOut: Leave(); break;
        default: break;
        }
    }
    // The event is always passed on, so the box still gets its focus and keys.
    return QObject::eventFilter(watched, event);
}

void SetBoxVal(QObject* box, const std::string& text)
{
    TTypedChangeBox* protocol = TTypedChangeBox::Of(box);
    if (!protocol)
        throw ERangeError("SetBoxVal on a box without the typed-change protocol");
    protocol->SetValue(text);
}

} // namespace zentova
