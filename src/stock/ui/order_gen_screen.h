// The "Order Generation Master File" screen: the store's details and billing details as
// purchase orders print them, and the end message of every purchase order, edited as rich text
// in the "Edit End Message" window and kept with a one-bit picture of it.
#pragma once

#include "common/screen.h"
#include "stock/ui/supplier_windows.h"
#include "store/ui/edit_panel.h"

#include <functional>
#include <string>

class QTextEdit;

namespace zentova {

class TClickArea;

inline constexpr const char* kOrderGenTitle = "Order Generation Master File";

// The one-bit picture stream (a monochrome bitmap file) of what a widget shows.
std::string MonochromePicture(QWidget& widget);

// The "Edit End Message" window: "Bold" and "ITALIC" switch the style of the selected text;
// "Save" hands the rich text and its picture to `onSave` and closes; "Don't Save" only closes.
class TEndMessageWindow : public TFrameSideWindow {
public:
    using TSaved = std::function<void(const std::string& richText, const std::string& picture)>;
    TEndMessageWindow(const std::string& richText, TSaved onSave);

    QTextEdit* Editor() const { return m_editor; }

private:
    void SwitchBold();
    void SwitchItalic();
    void Save();

    QTextEdit* m_editor;
    TSaved m_onSave;
};

class TOrderGenPanel : public TEditPanel {
public:
    TOrderGenPanel(TSupplierParts parts, QWidget* parent = nullptr);

    // Entering: the supplier file goes to its working copy and is loaded.
    void Enter();
    // Leaving: the file is saved; restoring copies the working copy back and loads it.
    void Leave(bool restore);

private:
    void ChangeDetails(storerec& record, const char* title);
    void EditEndMessage();
    void SaveChange();

    TSupplierParts m_parts;
    TClickArea* m_ordersLink;
};

class TOrderGenScreen : public TScreen {
public:
    TOrderGenScreen(TSupplierParts parts, QWidget* owner);

    TOrderGenPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TOrderGenPanel* m_panel;
};

} // namespace zentova
