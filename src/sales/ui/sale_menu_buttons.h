// The sale screen's menu buttons as widgets: a button per category in the column, a hidden item
// panel per category with a button per item, and the column's scroll arrows. Where they go is
// computed by TSaleButtonLayout (sales/button_layout.h); this class only follows it, colours the
// current category and highlighted item, and reports touches.
#pragma once

#include "sales/button_layout.h"
#include "sales/sales_state.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <vector>

class QPushButton;
class QWidget;

namespace zentova {

class TSaleMenuButtons : public QObject {
    Q_OBJECT

public:
    // Buttons on `saleScreen` for the categories of `state` (both owned by the caller, and
    // outliving this object). The "Discount" and help buttons belong to the screen and are only
    // moved; either may be null.
    TSaleMenuButtons(QWidget* saleScreen, tsmen& state, QWidget* discountButton = nullptr,
                     QWidget* helpButton = nullptr);
    ~TSaleMenuButtons() override;

    // Back to the first page of the column, as when the sale screen opens.
    void ResetScroll() { m_layout.ResetScroll(); }
    // Makes the buttons match the state's categories and items, then places them and wraps their
    // captions as the mode says.
    void ArrangeButtons(TArrangeMode mode);
    // Plain captions again.
    void DeArrangeButtons();

    // Makes a category current (kNoIndex: none): the old one's panel hides and its button goes
    // back to the normal text colour, the new one's panel shows, its button turns blue and its
    // highlighted item is drawn blue.
    void ChangeMenu(std::uint8_t category);
    // Draws `item` of `category` in blue and every other item of it normally.
    void HighlightItem(std::size_t category, std::uint8_t item);

    const TSaleButtonLayout& Layout() const { return m_layout; }
    QPushButton* CategoryButton(std::size_t category) const;
    QWidget* ItemPanel(std::size_t category) const;
    QPushButton* ItemButton(std::size_t category, std::size_t item) const;
    QPushButton* UpArrow() const { return m_upArrow; }
    QPushButton* DownArrow() const { return m_downArrow; }

signals:
    // An item button was clicked (after it was highlighted).
    void itemClicked(int category, int item);
    // The current category changed through its button.
    void categoryChanged(int category);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TCategoryWidgets {
        QPushButton* button = nullptr;
        QWidget* panel = nullptr;
        std::vector<QPushButton*> items;
    };

    void Synchronise();
    void Apply(TArrangeMode mode);
    void ApplyColumn();
    void Scroll(bool down);
    void CategoryTouched(std::size_t category);
    void ItemTouched(std::size_t category, std::size_t item, bool clicked);
    QPushButton* MakeArrow(const char* name, const char* accessibleName, int left);

    QWidget* m_saleScreen;
    tsmen& m_state;
    QWidget* m_discountButton;
    QWidget* m_helpButton;
    QPushButton* m_upArrow = nullptr;
    QPushButton* m_downArrow = nullptr;
    TSaleButtonLayout m_layout;
    std::vector<TCategoryWidgets> m_categories;
};

} // namespace zentova
