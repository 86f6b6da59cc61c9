// What the editing panels of the store's back-office screens share: the "Save" and "Don't Save"
// areas, the changed flag that the leave step asks about, and a captioned button.
#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

class QPushButton;

namespace zentova {

class TEditPanel : public QWidget {
public:
    using QWidget::QWidget;

    // What the "Save" and "Don't Save" areas do (mark the screen and go back).
    void SetSaveHandlers(std::function<void()> onSave, std::function<void()> onDontSave);
    // Whether something was changed since entering.
    bool Changed() const { return m_changed; }

protected:
    // The two areas, named prefix + "savearea" / prefix + "dontsavearea", side by side.
    void AddSaveAreas(const QString& prefix, QPoint topLeft);
    void SetChanged(bool changed) { m_changed = changed; }

private:
    std::function<void()> m_onSave;
    std::function<void()> m_onDontSave;
    bool m_changed = false;
};

// A button with its caption as its accessible name.
QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, QRect place);

} // namespace zentova
