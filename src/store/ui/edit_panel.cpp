// The shared parts of the store's editing panels.
#include "store/ui/edit_panel.h"

#include "common/ui/click_area.h"
#include "common/ui/shell_windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace zentova {

void TEditPanel::SetSaveHandlers(std::function<void()> onSave, std::function<void()> onDontSave)
{
    m_onSave = std::move(onSave);
    m_onDontSave = std::move(onDontSave);
}

void TEditPanel::SetChanged(bool changed)
{
    m_changed = changed;
    if (m_onChanged)
        m_onChanged(changed);
}

void TEditPanel::AddSaveAreas(const QString& prefix, QPoint topLeft)
{
    // Both handlers are passed by reference to the members, and the click lambda keeps that
    // reference, so each click calls whatever SetSaveHandlers last stored rather than a copy taken
    // here. Each area is 120 by 32 pixels.
    const auto addArea = [this](const QString& name, const QString& caption, QPoint place, std::function<void()>& onClick) {
        auto* area = new TClickArea(name, caption, this);
        area->setText(caption);
        area->setGeometry(QRect(place, QSize(120, 32)));
        connect(area, &TClickArea::clicked, this, [&onClick] {
            if (onClick)
                onClick();
        });
    };
    addArea(prefix + "savearea", "Save", topLeft, m_onSave);
    // The offset of 130 is the 120-pixel width of "Save" plus a 10-pixel gap.
    addArea(prefix + "dontsavearea", "Don't Save", topLeft + QPoint(130, 0), m_onDontSave);
}

QCheckBox* TEditPanel::AddSettingBox(TSettings& settings, const char* name, const char* caption, QRect place,
                                     bool TSettingsRecord::*setting, std::function<void()> afterTick)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    box->setGeometry(place);
    // `afterTick` is moved into the lambda, so the caller's function object is left empty.
    connect(box, &QCheckBox::toggled, this, [this, &settings, setting, afterTick = std::move(afterTick)](bool on) {
        // While the panel writes stored values into its boxes, the resulting toggled signals are
        // ignored, so showing a value neither rewrites the settings nor marks the panel changed.
        if (m_showingValues)
            return;
        // The pointer to member picks which flag of the record is written, so one box helper
        // serves every boolean setting.
        settings.Change([on, setting](TSettingsRecord& record) { record.*setting = on; });
        SetChanged(true);
        if (afterTick)
            afterTick();
    });
    return box;
}

void ConnectEditPanel(TScreenNavigator& flow, TScreenCode screen, TEditPanel& panel)
{
    // `flow` is captured by reference, so the navigator must outlive the panel.
    panel.SetChangedHandler([&flow, screen](bool changed) { flow.SetChanged(screen, changed); });
    const auto markAndGoBack = [&flow](TEditMark mark) {
        return [&flow, mark] {
            // The focus leaves the edit boxes before the screen is marked. If the order were
            // swapped, their leave handlers would run only after the mark had been made and the
            // screen left.
            ShellWindows().Defocus();
            flow.MarkAndGoBack(mark);
        };
    };
    panel.SetSaveHandlers(markAndGoBack(TEditMark::Save), markAndGoBack(TEditMark::DontSave));
}

QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setGeometry(place);
    return button;
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

TClickArea* AddLink(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* link = new TClickArea(name, caption, parent);
    link->setText(caption);
    link->setGeometry(place);
    return link;
}

} // namespace zentova
