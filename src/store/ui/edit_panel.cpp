// The shared parts of the store's editing panels.
#include "store/ui/edit_panel.h"

#include <QPushButton>

namespace zentova {

void TEditPanel::SetSaveHandlers(std::function<void()> onSave, std::function<void()> onDontSave)
{
    m_onSave = std::move(onSave);
    m_onDontSave = std::move(onDontSave);
}

void TEditPanel::AddSaveAreas(const QString& prefix, QPoint topLeft)
{
    auto* save = AddButton(this, (prefix + "savearea").toLatin1().constData(), "Save", {topLeft, QSize(120, 32)});
    auto* dontSave = AddButton(this, (prefix + "dontsavearea").toLatin1().constData(), "Don't Save",
                               {topLeft + QPoint(130, 0), QSize(120, 32)});
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_onSave)
            m_onSave();
    });
    connect(dontSave, &QPushButton::clicked, this, [this] {
        if (m_onDontSave)
            m_onDontSave();
    });
}

QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setGeometry(place);
    return button;
}

} // namespace zentova
