// The order generation screen and the end message editor.
#include "stock/ui/order_gen_screen.h"

#include "common/ui/click_area.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "stock/suppliers.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace zentova {

namespace {

// The store and billing command texts serve both as button captions and as the titles passed to
// AlterStoreRec, so each button's caption matches the title of the details window it opens.
constexpr const char* kStoreCommand = "Change This Store's Details";
constexpr const char* kBillingCommand = "Change Billing Details";
// The box of the purchase order that shows the end message is 50 pixels high and drawn at a
// 3-pixel offset; the editor shows as much as fits there.
constexpr QSize kEditorSize{638, 44};

} // namespace

// Grabs the widget's current rendering, converts it to one bit per pixel, and writes it as BMP
// into an in-memory buffer. The returned std::string carries binary file bytes, not text.
std::string MonochromePicture(QWidget& widget)
{
    // ThresholdDither with MonoOnly turns each pixel black or white by a threshold, so antialiased
    // text edges are not spread into dither dots.
    const QImage picture =
        widget.grab().toImage().convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes.toStdString();
}

// The window is the editor's width plus 40, i.e. 678 pixels, which leaves a 20-pixel margin on
// each side of the editor placed at x 20.
TEndMessageWindow::TEndMessageWindow(const std::string& richText, TSaved onSave)
    : TFrameSideWindow("edmwindow", "Edit End Message", {kEditorSize.width() + 40, 170}), m_onSave(std::move(onSave))
{
    AddLabel(this, "edmformatlab", "Formatting", {20, 10, 100, 22});
    auto* bold = AddButton(this, "edmboldbtn", "Bold", {120, 8, 80, 28});
    auto* italic = AddButton(this, "edmitalicbtn", "ITALIC", {210, 8, 80, 28});
    AddLabel(this, "edmchangeslab", "Changes", {340, 10, 90, 22});
    auto* save = AddButton(this, "edmsavebtn", "Save", {430, 8, 100, 28});
    auto* dontSave = AddButton(this, "edmdontsavebtn", "Don't Save", {540, 8, 100, 28});
    connect(bold, &QPushButton::clicked, this, [this] { SwitchBold(); });
    connect(italic, &QPushButton::clicked, this, [this] { SwitchItalic(); });
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    // "Don't Save" never calls m_onSave, so the supplier record keeps its old message and picture.
    connect(dontSave, &QPushButton::clicked, this, [this] { close(); });

    m_editor = new QTextEdit(this);
    m_editor->setObjectName("edmeditbox");
    m_editor->setAccessibleName("End Message");
    m_editor->setFrameStyle(QFrame::NoFrame);
    m_editor->setGeometry(QRect(QPoint(20, 60), kEditorSize));
    m_editor->setStyleSheet("QTextEdit { background: white; color: black; }");
    const QString text = ToQString(richText);
    // Text that Qt::mightBeRichText takes for markup is loaded as HTML; anything else is loaded
    // literally, so a plain message containing "<" is not parsed as tags.
    if (Qt::mightBeRichText(text))
        m_editor->setHtml(text);
    else
        m_editor->setPlainText(text);
}

void TEndMessageWindow::SwitchBold()
{
    QTextCharFormat format;
    // The toggle follows the weight at the cursor: heavier than Normal goes back to Normal,
    // otherwise Bold. mergeCurrentCharFormat applies it to the selection, or to the next typed
    // text when nothing is selected.
    format.setFontWeight(m_editor->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    m_editor->mergeCurrentCharFormat(format);
}

void TEndMessageWindow::SwitchItalic()
{
    QTextCharFormat format;
    // Same toggle for italic, decided by the italic state at the cursor.
    format.setFontItalic(!m_editor->fontItalic());
    m_editor->mergeCurrentCharFormat(format);
}

void TEndMessageWindow::Save()
{
    // The picture shows the message from its top, without a selection.
    QTextCursor cursor = m_editor->textCursor();
    cursor.clearSelection();
    // The cursor moves at most four lines up with MoveAnchor, keeping no selection.
    // ensureCursorVisible then scrolls the viewport to it before the grab.
    cursor.movePosition(QTextCursor::Up, QTextCursor::MoveAnchor, 4);
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
    // Only the viewport is pictured, so the picture holds the visible editor area, while the saved
    // HTML holds the whole message.
    if (m_onSave)
        m_onSave(ToText(m_editor->toHtml()), MonochromePicture(*m_editor->viewport()));
    close();
}

TOrderGenPanel::TOrderGenPanel(TSupplierParts parts, QWidget* parent) : TEditPanel(parent), m_parts(std::move(parts))
{
    setObjectName("sdtpanel");
    resize(620, 380);

    struct TCommand {
        const char* label;
        const char* caption;
        const char* name;
        const char* text;
    };
    const TCommand commands[] = {
        {"sdtstorelab", "Change the details of this store as they will appear on your pruchase orders:", "sdtstorebtn",
         kStoreCommand},
        {"sdtbilllab", "Change your billing details as they will appear on your purchase orders:", "sdtbillbtn",
         kBillingCommand},
        {"sdtendlab", "Edit the message that is displayed at the end of each purchase order:", "sdtendbtn",
         "Edit End Message"},
    };
    QPushButton* buttons[3] = {};
    int top = 16;
    // The rows are 80 pixels apart, each with its label and a button 28 pixels below it. After the
    // three rows, top is 16 + 240 = 256, where the two links go.
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        QLabel* label = AddLabel(this, commands[i].label, commands[i].caption, {20, top, 580, 22});
        label->setWordWrap(true);
        buttons[i] = AddButton(this, commands[i].name, commands[i].text, {20, top + 28, 250, 32});
        top += 80;
    }
    // Both detail buttons edit members of the same supplier record, which is reached through
    // m_parts when clicked rather than when built.
    connect(buttons[0], &QPushButton::clicked, this,
            [this] { ChangeDetails(m_parts.supermen->store, kStoreCommand); });
    connect(buttons[1], &QPushButton::clicked, this,
            [this] { ChangeDetails(m_parts.supermen->billing, kBillingCommand); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { EditEndMessage(); });

    m_ordersLink = AddLink(this, "sdtomnxpt", "Load Purchase Orders Module", {20, top, 280, 22});
    connect(m_ordersLink, &TClickArea::clicked, this, [this] {
        ShellWindows().Defocus();
        m_parts.flow->ChangeScreen(TScreenCode::Omn);
    });
    auto* vat = AddLink(this, "sdtvatxpt", "Setup VAT + S. Tax Master File", {320, top, 280, 22});
    connect(vat, &TClickArea::clicked, this, [this] {
        ShellWindows().Defocus();
        m_parts.flow->ChangeScreen(TScreenCode::VAT);
    });
    // The save areas sit 40 pixels below the links, at y 296.
    AddSaveAreas("sdt", {20, top + 40});
}

void TOrderGenPanel::Enter()
{
    // The changed flag is cleared before the supplier edit begins, so each entry starts unchanged.
    SetChanged(false);
    BeginSupplierEdit(*m_parts.supermen);
    // The orders link is enabled only when hasScreen is set and reports the Omn screen; an empty
    // hasScreen leaves it disabled.
    m_ordersLink->setEnabled(m_parts.hasScreen && m_parts.hasScreen(TScreenCode::Omn));
}

void TOrderGenPanel::Leave(bool restore)
{
    // The supplier edit is ended before the flag is cleared, so restore still applies to this
    // visit's edits.
    EndSupplierEdit(*m_parts.supermen, restore);
    SetChanged(false);
}

void TOrderGenPanel::SaveChange()
{
    // Every accepted change marks the panel changed and saves the supplier record at once, with no
    // separate save step.
    SetChanged(true);
    SaveSupermen(*m_parts.supermen);
}

void TOrderGenPanel::ChangeDetails(storerec& record, const char* title)
{
    // Only a true result from AlterStoreRec counts as a change.
    if (AlterStoreRec(record, title, true))
        SaveChange();
}

void TOrderGenPanel::EditEndMessage()
{
    // The window is not kept by the panel; its callback captures this and writes into the supplier
    // record only when "Save" is pressed.
    auto* window = new TEndMessageWindow(m_parts.supermen->endMessage.address,
                                         [this](const std::string& richText, const std::string& picture) {
                                             // The rich text is cut to kMaxString2 characters,
                                             // while the picture, stored whole, was taken from the
                                             // uncut editor.
                                             m_parts.supermen->endMessage.address = richText.substr(0, kMaxString2);
                                             m_parts.supermen->endPicture = picture;
                                             SaveChange();
                                         });
    window->Open();
}

TOrderGenScreen::TOrderGenScreen(TSupplierParts parts, QWidget* owner)
    : TScreen(TScreenCode::SDT), m_flow(*parts.flow), m_panel(new TOrderGenPanel(std::move(parts), owner))
{
    // The panel starts hidden; Enter shows it through Interchange.
    m_panel->hide();
    ConnectEditPanel(m_flow, Code(), *m_panel);
}

bool TOrderGenScreen::Leave(TScreenCode target)
{
    // DiscardEdits gets the target screen, the Omn, Void and VAT screens, whether this screen has
    // changes, and the title. Its result is the restore flag handed to the panel.
    const bool restore = m_flow.DiscardEdits(target, {TScreenCode::Omn, TScreenCode::Void, TScreenCode::VAT},
                                             m_flow.Changed(Code()), kOrderGenTitle);
    m_panel->Leave(restore);
    m_panel->hide();
    // Leaving is never refused here; the panel is always left and hidden first.
    return true;
}

void TOrderGenScreen::Enter(TScreenCode)
{
    m_panel->Enter();
    // The panel is loaded by Enter before Interchange shows it under the screen's title.
    ShellWindows().Interchange(m_panel, kOrderGenTitle);
}

} // namespace zentova
