// The opaque cover under a prompt that is asking.
#include "common/ui/modal_cover.h"

#include <QLabel>

#include <algorithm>

namespace zentova {

namespace {

constexpr int kTitleHeight = 28;
constexpr int kTitleGap = 4;
constexpr int kTitleFontPixels = 18;

} // namespace

// Without a parent there is nothing to cover, so the title goes on the prompt's own window and the
// destructor has nothing to undo: the backdrop stays null and the list of disabled widgets stays
// empty.
TModalCover::TModalCover(QWidget& prompt, const QString& title, const QString& baseName)
{
    QWidget* panel = prompt.parentWidget();
    if (!panel) {
        prompt.setWindowTitle(title);
        return;
    }
    // Only direct children that are enabled now are disabled and recorded. The destructor
    // therefore re-enables exactly these, and widgets that were already disabled stay disabled;
    // the prompt and separate windows stay usable.
    for (QObject* child : panel->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == &prompt || widget->isWindow() || !widget->isEnabled())
            continue;
        widget->setEnabled(false);
        m_disabled.emplace_back(widget);
    }

    m_backdrop = new QWidget(panel);
    m_backdrop->setObjectName(baseName + "cover");
    m_backdrop->setAccessibleName(title);
    m_backdrop->setAutoFillBackground(true);
    m_backdrop->setGeometry(panel->rect());

    auto* caption = new QLabel(title, m_backdrop);
    caption->setObjectName(baseName + "titlab");
    QFont font = caption->font();
    font.setPixelSize(kTitleFontPixels);
    font.setBold(true);
    caption->setFont(font);
    caption->setAlignment(Qt::AlignCenter);
    // Above the prompt when there is room, else over its top edge inside the panel.
    const int top = std::max(0, prompt.y() - kTitleHeight - kTitleGap);
    caption->setGeometry(prompt.x(), top, prompt.width(), kTitleHeight);

    m_backdrop->show();
    // The backdrop is raised over its siblings first and the prompt after it, so the prompt ends
    // up on top of the backdrop.
    m_backdrop->raise();
    prompt.raise();
    prompt.setFocus(Qt::OtherFocusReason);
}

TModalCover::~TModalCover()
{
    // The QPointer is null if the panel already deleted the backdrop, and deleting null does
    // nothing; widgets destroyed meanwhile are skipped when re-enabling.
    delete m_backdrop.data();
    for (const QPointer<QWidget>& widget : m_disabled)
        if (widget)
            widget->setEnabled(true);
}

} // namespace zentova
