// The sales menu editor screen.
#include "sales/ui/menu_editor_screen.h"

#include "common/conversions.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/shell_windows.h"
#include "common/ui/typed_change_box.h"
#include "common/ui/widget_text.h"
#include "sales/ui/materials_box.h"
#include "stock/stock_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

namespace zentova {

namespace {

// Widgets get object names so other code can find them by name.
QLabel* AddLabel(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

QLineEdit* AddBox(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->setGeometry(place);
    return box;
}

// The (category, item) an item drag carries.
std::optional<std::pair<std::size_t, std::size_t>> DraggedItem(const QMimeData* data)
{
    // The payload is "category,item" in decimal, exactly as TItemDragList::startDrag writes it.
    // For example, "2,5" gives (2, 5), while "2" or "2,x" gives no value.
    if (!data || !data->hasFormat(kMenuItemMimeType))
        return std::nullopt;
    const QList<QByteArray> parts = data->data(kMenuItemMimeType).split(',');
    bool categoryRead = false;
    bool itemRead = false;
    // The part count is checked before parts[0] and parts[1] are indexed.
    if (parts.size() != 2)
        return std::nullopt;
    const auto category = parts[0].toULongLong(&categoryRead);
    const auto item = parts[1].toULongLong(&itemRead);
    if (!categoryRead || !itemRead)
        return std::nullopt;
    return std::make_pair(static_cast<std::size_t>(category), static_cast<std::size_t>(item));
}

} // namespace

TCategoryDropList::TCategoryDropList(QWidget* parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    // Drops arrive at the viewport, which must take them itself.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

void TCategoryDropList::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry a readable item are accepted, so no other drop reaches the drop
    // handler.
    if (DraggedItem(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCategoryDropList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DraggedItem(event->mimeData())) {
        event->ignore();
        return;
    }
    // The category under the pointer is shown selected; its items are shown only after the drop.
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0) {
        const QSignalBlocker blocker(this);
        setCurrentRow(row);
    }
    event->acceptProposedAction();
}

void TCategoryDropList::dropEvent(QDropEvent* event)
{
    const auto dragged = DraggedItem(event->mimeData());
    const int row = indexAt(event->position().toPoint()).row();
    // A drop below the last category (no row under the pointer) is ignored.
    if (!dragged || row < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The handler is optional; without one, an accepted drop changes nothing.
    if (m_onDrop)
        m_onDrop(dragged->first, dragged->second, row);
}

TItemDragList::TItemDragList(QWidget* parent, std::function<std::size_t()> currentCategory,
                             std::function<void(bool)> dragging)
    : QListWidget(parent), m_currentCategory(std::move(currentCategory)), m_dragging(std::move(dragging))
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void TItemDragList::startDrag(Qt::DropActions)
{
    // A drag starts only from a selected row, and that row is the item index in the payload.
    const int row = currentRow();
    if (row < 0)
        return;
    auto* data = new QMimeData;
    data->setData(kMenuItemMimeType, QByteArray::number(static_cast<qulonglong>(m_currentCategory())) + ',' +
                                         QByteArray::number(row));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The flag brackets the blocking exec(), so the drop handler runs while the panel still sees a
    // drag in progress; the false call comes only after the drop is over.
    m_dragging(true);
    drag->exec(Qt::MoveAction);
    m_dragging(false);
}

TMenuEditorPanel::TMenuEditorPanel(TMenuEditSession& session, TStockTable& stock, const TCategoryPrinters& printers,
                                   QWidget* parent)
    : TEditPanel(parent), m_session(session), m_stock(stock), m_printers(printers)
{
    setObjectName("medpanel");
    resize(800, 560);

    AddLabel(this, "medcatlab", "Available Categories", {20, 16, 230, 22});
    m_categories = new TCategoryDropList(this);
    m_categories->setObjectName("medcatlistbox");
    m_categories->setAccessibleName("Available Categories");
    m_categories->setGeometry(20, 40, 230, 330);
    // The cast of row is sound because dropEvent calls the handler only with row >= 0.
    m_categories->SetDropHandler([this](std::size_t from, std::size_t item, int row) {
        ItemDropped(from, item, static_cast<std::size_t>(row));
    });
    connect(m_categories, &QListWidget::currentRowChanged, this, [this](int row) { CategoryRowChanged(row); });

    AddLabel(this, "meditemslab", "Items In Category", {270, 16, 230, 22});
    m_items = new TItemDragList(
        this, [this] { return Editor().CurrentCategory(); }, [this](bool dragging) {
            m_dragging = dragging;
            // When the drag ends, both lists are redrawn from the editor. This undoes the category
            // selection shown during hovering, which was changed with signals blocked.
            if (!dragging)
                Redraw();
        });
    m_items->setObjectName("meditemlistbox");
    m_items->setAccessibleName("Items In Category");
    m_items->setGeometry(270, 40, 230, 330);
    connect(m_items, &QListWidget::currentRowChanged, this, [this](int row) { ItemRowChanged(row); });

    BuildCategoryGroup();
    BuildItemGroup();
    BuildButtons();
    AddSaveAreas("med", {20, 520});
}

void TMenuEditorPanel::BuildCategoryGroup()
{
    auto* group = new QGroupBox("Category Properties", this);
    group->setObjectName("medcatgrp");
    group->setGeometry(520, 10, 260, 150);
    AddLabel(group, "medcatnamelab", "Name:", {10, 24, 64, 22});
    m_categoryName = AddBox(group, "medcatnamebox", "Name", {80, 24, 170, 22});
    TTypedChangeBox::Attach(m_categoryName, [this] { ApplyCategoryFields(); });
    m_extrasList = new QCheckBox("Is Extras List", group);
    m_extrasList->setObjectName("medextrasbox");
    m_extrasList->setGeometry(10, 54, 240, 22);
    connect(m_extrasList, &QCheckBox::toggled, this, [this](bool on) { ExtrasListToggled(on); });
    AddLabel(group, "medprinterlab", "Printer:", {10, 84, 64, 22});
    m_printer = new QComboBox(group);
    m_printer->setObjectName("medprinterbox");
    m_printer->setAccessibleName("Printer");
    m_printer->setGeometry(80, 84, 170, 22);
    // activated is emitted only on a user's choice, so the programmatic setCurrentIndex in
    // ShowCategory does not write back.
    connect(m_printer, &QComboBox::activated, this, [this](int) {
        ApplyCategoryFields();
        ShowKitchenOutput();
    });
    // Where the tickets of the chosen printer's role go; a setting of the role, not the category.
    AddLabel(group, "medkitchenlab", "Tickets:", {10, 114, 64, 22});
    m_kitchenOutput = new QComboBox(group);
    m_kitchenOutput->setObjectName("medkitchenbox");
    m_kitchenOutput->setAccessibleName("Kitchen Tickets");
    m_kitchenOutput->setGeometry(80, 114, 170, 22);
    // The entries are added in enum order: KitchenOutputChosen casts the combo index to
    // TKitchenOutput and ShowKitchenOutput casts the enum back, so this order must match the enum.
    for (TKitchenOutput output : {TKitchenOutput::Printed, TKitchenOutput::Displayed, TKitchenOutput::Both})
        m_kitchenOutput->addItem(KitchenOutputText(output));
    connect(m_kitchenOutput, &QComboBox::activated, this, [this](int index) { KitchenOutputChosen(index); });
}

void TMenuEditorPanel::BuildItemGroup()
{
    auto* group = new QGroupBox("Item Properties", this);
    group->setObjectName("meditemgrp");
    group->setGeometry(520, 170, 260, 340);
    AddLabel(group, "meditemnamelab", "Name:", {10, 24, 64, 22});
    m_itemName = AddBox(group, "meditemnamebox", "Name", {80, 24, 170, 22});
    AddLabel(group, "medpricelab", "Price:", {10, 54, 64, 22});
    m_price = AddBox(group, "medpricebox", "Price", {80, 54, 170, 22});
    TTypedChangeBox::Attach(m_itemName, [this] { ApplyItemFields(); });
    TTypedChangeBox::Attach(m_price, [this] { ApplyItemFields(); });
    AddLabel(group, "medmatlab", "Materials Used:", {10, 84, 240, 20});
    // Every change of the materials is taken over into the item at once, so that choosing
    // another item never loses it.
    m_materials = std::make_unique<TMaterialsBox>(group, QRect(10, 106, 240, 170), m_stock, [this] {
        ApplyItemFields();
    });
    AddLabel(group, "medextraslab", "Extras Category:", {10, 282, 240, 20});
    m_extrasChoice = new QComboBox(group);
    m_extrasChoice->setObjectName("medextraschoicebox");
    m_extrasChoice->setAccessibleName("Extras Category");
    m_extrasChoice->setGeometry(10, 306, 240, 22);
    connect(m_extrasChoice, &QComboBox::activated, this, [this](int index) { ExtrasChoiceChosen(index); });
}

void TMenuEditorPanel::BuildButtons()
{
    auto* newCategory = AddButton(this, "mednewcatbtn", "New Category", {20, 380, 112, 28});
    m_deleteCategory = AddButton(this, "meddelcatbtn", "Delete Category", {138, 380, 112, 28});
    auto* newItem = AddButton(this, "mednewitembtn", "New Item", {270, 380, 112, 28});
    m_deleteItem = AddButton(this, "meddelitembtn", "Delete Item", {388, 380, 112, 28});
    connect(newCategory, &QPushButton::clicked, this, [this] { NewCategoryClicked(); });
    connect(m_deleteCategory, &QPushButton::clicked, this, [this] { DeleteCategoryClicked(); });
    connect(newItem, &QPushButton::clicked, this, [this] { NewItemClicked(); });
    connect(m_deleteItem, &QPushButton::clicked, this, [this] { DeleteItemClicked(); });
    // The label is left empty here; Redraw fills in the version.
    m_version = AddLabel(this, "medverlab", "", {20, 420, 480, 22});
    auto* makeASale = new TClickArea("medsalexpt", "Make A Sale", this);
    makeASale->setText("Make A Sale");
    makeASale->setGeometry(660, 524, 120, 24);
    // The "Make A Sale" callback may be unset, in which case the click does nothing.
    connect(makeASale, &TClickArea::clicked, this, [this] {
        if (m_makeASale)
            m_makeASale();
    });
}

void TMenuEditorPanel::Redraw()
{
    // ShowCategory in turn redraws the item list and the item group, so this one call refreshes
    // the whole panel from the editor.
    RedrawCategories();
    ShowCategory();
    const bool modified = Editor().IsModified();
    // For example, "Menu Version 3 (not saved)" while the editor reports changes.
    m_version->setText(ToQString("Menu Version " + std::to_string(Editor().CurrentVersion()) +
                                 (modified ? " (not saved)" : "")));
    // The changed flag is set only when it differs from the editor's modified state.
    if (Changed() != modified)
        SetChanged(modified);
}

void TMenuEditorPanel::RedrawCategories()
{
    const QSignalBlocker blocker(m_categories);
    m_categories->clear();
    for (const auto& text : Editor().CategoryTexts())
        m_categories->addItem(ToQString(text));
    // The editor's current category is shown selected without triggering CategoryRowChanged.
    m_categories->setCurrentRow(static_cast<int>(Editor().CurrentCategory()));
}

void TMenuEditorPanel::RedrawItems()
{
    const QSignalBlocker blocker(m_items);
    m_items->clear();
    const std::size_t category = Editor().CurrentCategory();
    // With no categories (current index not below the count), the item list stays empty.
    if (category < Editor().CategoryCount())
        for (const auto& item : Editor().Category(category).items)
            m_items->addItem(ToQString(item.caption));
    const auto selected = Editor().SelectedItem();
    m_items->setCurrentRow(selected ? static_cast<int>(*selected) : -1);
}

// The role of the printer choice shown: its text up to the "(" of the printer's name.
std::string TMenuEditorPanel::ShownRole() const
{
    // The role is empty when the choice is disabled, out of range, or prints nowhere.
    const int index = m_printer->currentIndex();
    if (!m_printer->isEnabled() || index < 0 || static_cast<std::size_t>(index) >= m_printers.Choices().size())
        return {};
    const TCategoryPrinterChoice& choice = m_printers.Choices()[static_cast<std::size_t>(index)];
    if (choice.PrintsNowhere())
        return {};
    // The role is the text before "(", with trailing spaces trimmed. "Bar (Front printer)" gives
    // "Bar"; text with no "(" is kept whole, because find returns npos.
    std::string role = choice.text.substr(0, choice.text.find('('));
    while (!role.empty() && role.back() == ' ')
        role.pop_back();
    return role;
}

void TMenuEditorPanel::ShowKitchenOutput()
{
    const std::string role = ShownRole();
    // The modes provider may be unset or may return null; either way, and when there is no role,
    // the box is disabled and shows entry 0.
    TKitchenDisplayModes* modes = m_kitchenModes ? m_kitchenModes() : nullptr;
    m_kitchenOutput->setEnabled(modes && !role.empty());
    m_kitchenOutput->setCurrentIndex(modes && !role.empty() ? static_cast<int>(modes->Output(role)) : 0);
}

void TMenuEditorPanel::KitchenOutputChosen(int index)
{
    const std::string role = ShownRole();
    TKitchenDisplayModes* modes = m_kitchenModes ? m_kitchenModes() : nullptr;
    // A role and a non-negative index are both needed before the role's output is set.
    if (modes && !role.empty() && index >= 0) {
        modes->SetOutput(role, static_cast<TKitchenOutput>(index));
    }
}

void TMenuEditorPanel::ShowCategory()
{
    // While this flag is set, the edit handlers return early, so filling the boxes here (including
    // setChecked, which emits toggled) is not written back to the editor.
    m_redrawing = true;
    const std::size_t category = Editor().CurrentCategory();
    const bool any = category < Editor().CategoryCount();
    // The category of unused items is shown read-only, with its printer shown as the no-printing
    // choice.
    const bool unused = any && Editor().IsUnusedItems(category);
    m_printer->clear();
    for (const auto& choice : m_printers.Choices())
        m_printer->addItem(ToQString(choice.text));
    if (any) {
        const tmenu& shown = Editor().Category(category);
        m_categoryName->setText(ToQString(shown.name));
        m_extrasList->setChecked(shown.IsExtras());
        // A stored printer index beyond the choices also falls back to the no-printing entry.
        const int printer = unused || shown.printer >= m_printers.Choices().size() ? m_printers.NoPrintingIndex()
                                                                                   : shown.printer;
        m_printer->setCurrentIndex(printer);
    } else {
        m_categoryName->clear();
        m_extrasList->setChecked(false);
    }
    m_categoryName->setReadOnly(!any || unused);
    m_extrasList->setEnabled(any && !unused);
    m_printer->setEnabled(any && !unused);
    ShowKitchenOutput();
    m_deleteCategory->setEnabled(any && Editor().CanDeleteCategory(category));
    // The flag is cleared before RedrawItems and ShowItem; ShowItem sets and clears its own.
    m_redrawing = false;
    RedrawItems();
    ShowItem();
}

void TMenuEditorPanel::ShowItem()
{
    m_redrawing = true;
    const std::size_t category = Editor().CurrentCategory();
    const auto selected = Editor().SelectedItem();
    // Item may give no item even with a selection, and the group is then shown empty.
    const tmymenuitem* item = selected ? Editor().Item(category, *selected) : nullptr;
    m_extrasChoice->clear();
    for (const auto& choice : Editor().ExtrasChoices())
        m_extrasChoice->addItem(ToQString(choice));
    if (item) {
        m_itemName->setText(ToQString(item->caption));
        m_price->setText(ToQString(DoubleToStr(item->price)));
        // The materials shown come from the session, not the item. The box also gets the editor's
        // state and the item's place, which it compares to keep its selection when the same item
        // is shown again.
        m_materials->Show(m_session.ShownMaterials(category, *selected), &m_session.Editor().State(), category,
                          *selected);
        m_extrasChoice->setCurrentIndex(static_cast<int>(Editor().ExtrasChoiceIndex(item->extrasCategory)));
    } else {
        m_itemName->clear();
        m_price->clear();
        m_materials->Clear();
        m_extrasChoice->setCurrentIndex(0);
    }
    m_itemName->setEnabled(item != nullptr);
    m_price->setEnabled(item != nullptr);
    // Items of an extras category cannot pick an extras category of their own.
    const bool extrasCategory = category < Editor().CategoryCount() && Editor().Category(category).IsExtras();
    m_extrasChoice->setEnabled(item != nullptr && !extrasCategory);
    m_deleteItem->setEnabled(item != nullptr);
    m_redrawing = false;
}

void TMenuEditorPanel::CategoryRowChanged(int row)
{
    // A row of -1, as when the list is cleared, is ignored.
    if (m_redrawing || row < 0)
        return;
    Editor().SelectCategory(static_cast<std::size_t>(row));
    ShowCategory();
}

void TMenuEditorPanel::ItemRowChanged(int row)
{
    // Row changes during an item drag are ignored; the Redraw at the drag's end restores the
    // editor's selection.
    if (m_redrawing || m_dragging)
        return;
    Editor().SelectItem(row < 0 ? std::nullopt : std::optional<std::size_t>(row));
    ShowItem();
}

void TMenuEditorPanel::ApplyCategoryFields()
{
    const std::size_t category = Editor().CurrentCategory();
    // Fields of the unused-items category are never applied.
    if (m_redrawing || category >= Editor().CategoryCount() || Editor().IsUnusedItems(category))
        return;
    // With no current printer entry (-1), index 0 is used; the index is then narrowed to 8 bits.
    Editor().ApplyCategoryFields(category, ToText(m_categoryName->text()),
                                 static_cast<std::uint8_t>(std::max(0, m_printer->currentIndex())));
    AfterEdit();
}

void TMenuEditorPanel::ApplyItemFields()
{
    const std::size_t category = Editor().CurrentCategory();
    const auto selected = Editor().SelectedItem();
    if (m_redrawing || !selected)
        return;
    // Name, parsed price and the box's current materials are applied together, whichever of them
    // changed.
    m_session.ApplyItemFields(category, *selected, ToText(m_itemName->text()), StrToDouble(ToText(m_price->text())),
                              m_materials->Materials());
    AfterEdit();
}

void TMenuEditorPanel::ExtrasListToggled(bool on)
{
    if (m_redrawing)
        return;
    Editor().SetExtrasList(Editor().CurrentCategory(), on);
    AfterEdit();
}

void TMenuEditorPanel::ExtrasChoiceChosen(int index)
{
    const auto selected = Editor().SelectedItem();
    const auto choices = Editor().ExtrasChoices();
    // The choices are fetched again and the index is bounds-checked before use.
    if (m_redrawing || !selected || index < 0 || static_cast<std::size_t>(index) >= choices.size())
        return;
    Editor().SetItemExtras(Editor().CurrentCategory(), *selected, choices[static_cast<std::size_t>(index)]);
    AfterEdit();
}

void TMenuEditorPanel::Refused(const std::optional<TMenuRefusal>& refusal)
{
    // A refusal is only shown and nothing is redrawn; a successful edit redraws.
    if (refusal)
        alertuser(refusal->text, refusal->title);
    else
        AfterEdit();
}

void TMenuEditorPanel::AfterEdit()
{
    Redraw();
}

void TMenuEditorPanel::NewCategoryClicked()
{
    Refused(Editor().NewCategory());
}

void TMenuEditorPanel::DeleteCategoryClicked()
{
    // Deletion acts on the editor's current selection; the button is enabled only when that is
    // allowed or an item exists.
    Editor().DeleteCategory();
    AfterEdit();
}

void TMenuEditorPanel::NewItemClicked()
{
    Refused(Editor().NewItem());
}

void TMenuEditorPanel::DeleteItemClicked()
{
    Editor().DeleteItem();
    AfterEdit();
}

void TMenuEditorPanel::ItemDropped(std::size_t from, std::size_t item, std::size_t to)
{
    // Refused redraws only on success; this extra Redraw also runs after a refusal, so the hover
    // selection made during the drag is reset while the panel is visible.
    Refused(Editor().MoveItem(from, item, to));
    if (!isHidden())
        Redraw();
}

TMenuEditorScreen::TMenuEditorScreen(TScreenNavigator& flow, tsmen& state, TMenuVersions& versions,
                                     const TCategoryPrinters& printers, TStockTable& stock, QWidget* owner)
    : TScreen(TScreenCode::MEdit),
      m_flow(flow),
      m_stock(stock),
      m_session(std::make_unique<TMenuEditSession>(
          state, versions, printers, [](const std::string& text, const std::string& title) { alertuser(text, title); })),
      m_panel(new TMenuEditorPanel(*m_session, stock, printers, owner))
{
    // The panel stays hidden until Enter shows it.
    m_panel->hide();
    ConnectEditPanel(flow, Code(), *m_panel);
}

TMenuEditorScreen::~TMenuEditorScreen() = default;

bool TMenuEditorScreen::Leave(TScreenCode target)
{
    // Only a modified menu asks whether to discard. Otherwise the session is left in Save mode,
    // stamped with the current time.
    const bool modified = m_session->Editor().IsModified();
    const bool discard =
        modified && m_flow.DiscardEdits(target, {TScreenCode::Main, TScreenCode::Void}, true, kMenuEditorTitle);
    m_session->Leave(discard ? TMenuLeave::Discard : TMenuLeave::Save, Now());
    // The screen's changed flag is cleared whether the edits were saved or discarded, and leaving
    // is never refused.
    m_flow.SetChanged(Code(), false);
    m_panel->hide();
    return true;
}

void TMenuEditorScreen::Enter(TScreenCode)
{
    // Stock is refreshed and the session opened before the panel is drawn and then swapped into
    // the shell.
    m_stock.RefreshStock();
    m_session->Open();
    m_panel->Redraw();
    ShellWindows().Interchange(m_panel, kMenuEditorTitle);
}

} // namespace zentova
