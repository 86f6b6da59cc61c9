// What the editing panels of the store's back-office screens share: the "Save" and "Don't Save"
// areas, the changed flag that the leave step asks about, and a captioned button.
#pragma once

#include "common/screen.h"
#include "store/settings.h"

#include <QRect>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zentova {

class TClickArea;

class TEditPanel : public QWidget {
public:
    using QWidget::QWidget;

    // What the "Save" and "Don't Save" areas do (mark the screen and go back).
    void SetSaveHandlers(std::function<void()> onSave, std::function<void()> onDontSave);
    // Whether something was changed since entering, and who else is told of it.
    bool Changed() const { return m_changed; }
    void SetChangedHandler(std::function<void(bool changed)> handler) { m_onChanged = std::move(handler); }

protected:
    // The two areas, named prefix + "savearea" / prefix + "dontsavearea", side by side.
    void AddSaveAreas(const QString& prefix, QPoint topLeft);
    void SetChanged(bool changed);
    // A check box for a flag of the settings: a tick is saved at once and marks the panel
    // changed, then `afterTick` runs. Values the panel shows (while ShowingValues) are not ticks.
    QCheckBox* AddSettingBox(TSettings& settings, const char* name, const char* caption, QRect place,
                             bool TSettingsRecord::*setting, std::function<void()> afterTick = {});
    bool ShowingValues() const { return m_showingValues; }
    void SetShowingValues(bool showing) { m_showingValues = showing; }

private:
    std::function<void()> m_onSave;
    std::function<void()> m_onDontSave;
    std::function<void(bool)> m_onChanged;
    bool m_changed = false;
    bool m_showingValues = false;
};

// The panel of an editing screen in the flow: its changes become the screen's changed flag, and
// its areas mark the screen and go back, after the focus has left the edit boxes so that their
// leave handlers have run.
void ConnectEditPanel(TScreenNavigator& flow, TScreenCode screen, TEditPanel& panel);

// A button with its caption as its accessible name.
QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, QRect place);
// A label with its text.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect place);
// A link: a clickable area showing its caption.
TClickArea* AddLink(QWidget* parent, const char* name, const char* caption, QRect place);

} // namespace zentova
