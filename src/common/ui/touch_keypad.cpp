// The touch keypad panel, its prompt worker and TouchGet.
#include "common/ui/touch_keypad.h"

#include "common/implicit_sync.h"
#include "common/ui/dialog_host.h"
#include "common/ui/widget_text.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zentova {

namespace {

constexpr int kKeyWidth = 64;
constexpr int kKeyHeight = 52;
constexpr int kKeyFontPixels = 22;
constexpr const char* kActiveModeStyle = "color: blue;";

// Shared by every keypad. A keypad takes it into its state at Start, so a change appears on a
// keypad only at its next prompt.
std::string g_currencySymbol = "?";
// Set by ShowKeypad and cleared by ReadResult; the QPointer also turns null if the panel is
// destroyed.
QPointer<TTouchKeypadPanel> g_activeKeypad;

} // namespace

TTouchKeypadPanel::TTouchKeypadPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("paykeypad");
    auto* grid = new QGridLayout(this);
    grid->setSpacing(4);

    m_title = new QLabel(this);
    m_title->setObjectName("paytitlab");
    m_title->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_title, 0, 0, 1, 4);

    // Stands for the prompt's picture: its name is what the picture shows.
    m_picture = new QLabel(this);
    m_picture->setObjectName("paypicturelab");
    m_picture->setAlignment(Qt::AlignCenter);
    QFont pictureFont = m_picture->font();
    pictureFont.setPixelSize(kKeyFontPixels);
    pictureFont.setBold(true);
    m_picture->setFont(pictureFont);
    grid->addWidget(m_picture, 1, 0, 1, 4);

    m_entry = new QLineEdit(this);
    m_entry->setObjectName("payentrybox");
    m_entry->setAccessibleName("Entry");
    m_entry->setReadOnly(true);
    m_entry->setAlignment(Qt::AlignRight);
    QFont entryFont = m_entry->font();
    entryFont.setPixelSize(kKeyFontPixels);
    m_entry->setFont(entryFont);
    m_entry->setMinimumHeight(kKeyHeight - 8);
    // The entry has the focus (it is the panel's focus proxy), so its key presses are filtered
    // here; the filter on the panel itself is installed below.
    m_entry->installEventFilter(this);
    grid->addWidget(m_entry, 2, 0, 1, 3);

    AddKey(TKeypadKey::Delete, "paydelbtn", 2, 3);
    AddKey(TKeypadKey::Digit7, "pay7btn", 3, 0);
    AddKey(TKeypadKey::Digit8, "pay8btn", 3, 1);
    AddKey(TKeypadKey::Digit9, "pay9btn", 3, 2);
    // No and Yes each span two rows in the last column.
    AddKey(TKeypadKey::No, "paynobtn", 3, 3, 2, 1);
    AddKey(TKeypadKey::Digit4, "pay4btn", 4, 0);
    AddKey(TKeypadKey::Digit5, "pay5btn", 4, 1);
    AddKey(TKeypadKey::Digit6, "pay6btn", 4, 2);
    AddKey(TKeypadKey::Digit1, "pay1btn", 5, 0);
    AddKey(TKeypadKey::Digit2, "pay2btn", 5, 1);
    AddKey(TKeypadKey::Digit3, "pay3btn", 5, 2);
    AddKey(TKeypadKey::Yes, "payyesbtn", 5, 3, 2, 1);
    AddKey(TKeypadKey::Digit0, "pay0btn", 6, 0, 1, 2);
    AddKey(TKeypadKey::Point, "paydotbtn", 6, 2);
    AddKey(TKeypadKey::Percent, "paypercentbtn", 7, 0, 1, 2);
    AddKey(TKeypadKey::Currency, "paycurrencybtn", 7, 2, 1, 2);

    installEventFilter(this);
    setFocusProxy(m_entry);
    // Starting an untitled prompt with default options gives the state a start and fills the entry
    // and the keys before the first real prompt.
    Start({}, {});
}

void TTouchKeypadPanel::SetCurrencySymbol(const std::string& symbol)
{
    g_currencySymbol = symbol;
}

std::string TTouchKeypadPanel::CurrencySymbol()
{
    return g_currencySymbol;
}

void TTouchKeypadPanel::AddKey(TKeypadKey key, const char* name, int row, int column, int rowSpan, int columnSpan)
{
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);  // the entry keeps the keyboard
    button->setAutoDefault(false);
    button->setMinimumSize(kKeyWidth * columnSpan, kKeyHeight * rowSpan);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont font = button->font();
    font.setPixelSize(kKeyFontPixels);
    font.setBold(true);
    button->setFont(font);
    connect(button, &QPushButton::clicked, this, [this, key] { KeyClicked(key); });
    // layout() is the grid set up at the top of the constructor, which makes every AddKey call
    // after it.
    static_cast<QGridLayout*>(layout())->addWidget(button, row, column, rowSpan, columnSpan);
    // Refresh indexes m_keys directly for Percent and Currency, so both must be added here.
    m_keys[key] = button;
}

void TTouchKeypadPanel::Start(const std::string& title, const TTouchKeypadOptions& options)
{
    m_state.Start(options, g_currencySymbol);
    // A caption of its own says what the title would say again.
    m_title->setText(ToQString(title));
    m_title->setVisible(!title.empty() && title != options.caption);
    // A caption from the options takes the picture's place; without one, the picture's name is
    // shown.
    const QString pictureName = ToQString(options.caption.empty() ? KeypadPictureName(options.picture) : options.caption);
    m_picture->setText(pictureName);
    m_picture->setAccessibleName(pictureName);
    Refresh();
}

QPushButton* TTouchKeypadPanel::KeyButton(TKeypadKey key) const
{
    const auto found = m_keys.find(key);
    return found == m_keys.end() ? nullptr : found->second;
}

bool TTouchKeypadPanel::Press(TKeypadKey key)
{
    QPushButton* button = KeyButton(key);
    // Hidden or disabled keys refuse a press, so scripted presses follow the same rules as
    // touches; click() reaches KeyClicked through the clicked signal.
    if (!button || button->isHidden() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

bool TTouchKeypadPanel::PressCaption(const std::string& caption)
{
    // The caption is matched against the state's currency symbol, so the currency key is found by
    // the symbol it shows; an unknown caption gives false.
    const auto key = KeypadKeyForCaption(caption, m_state.CurrencySymbol());
    return key && Press(*key);
}

void TTouchKeypadPanel::KeyClicked(TKeypadKey key)
{
    // A key that the state rejects changes nothing and answers nothing.
    if (!m_state.Press(key))
        return;
    Refresh();
    // The handler runs once the outcome is no longer pending; TTouchGetThread uses it to end its
    // wait.
    if (m_state.Outcome() != TTouchOutcome::Pending && m_onAnswered)
        m_onAnswered();
}

bool TTouchKeypadPanel::TypeKey(int key, const QString& text)
{
    switch (key) {
    // These keys go straight to KeyClicked rather than Press, so the state decides even while the
    // matching button is hidden.
    case Qt::Key_Backspace: KeyClicked(TKeypadKey::Delete); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: KeyClicked(TKeypadKey::Yes); return true;
    case Qt::Key_Escape: KeyClicked(TKeypadKey::No); return true;
    default: break;
    }
    // Only single printable characters go to the state; any other key returns false and passes on.
    // A printable character that the state rejects is still taken.
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    if (m_state.Type(ToText(text).front()))
        Refresh();
    return true;
}

std::string TTouchKeypadPanel::Title() const
{
    return ToText(m_title->text());
}

bool TTouchKeypadPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A keypad that is disabled or hidden (a prompt covers it) types nothing.
    if ((watched == m_entry || watched == this) && event->type() == QEvent::KeyPress && isEnabled() &&
        isVisible()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (TypeKey(key->key(), key->text()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TTouchKeypadPanel::Refresh()
{
    m_entry->setText(ToQString(m_state.DisplayText()));
    for (const auto& [key, button] : m_keys) {
        const QString caption = ToQString(KeypadKeyCaption(key, m_state.CurrencySymbol()));
        button->setText(caption);
        button->setAccessibleName(caption);
        button->setVisible(m_state.IsKeyShown(key));
    }
    const TKeypadMode mode = m_state.Mode();
    m_keys[TKeypadKey::Percent]->setStyleSheet(mode == TKeypadMode::Percent ? kActiveModeStyle : "");
    m_keys[TKeypadKey::Currency]->setStyleSheet(mode == TKeypadMode::Amount ? kActiveModeStyle : "");
}

// Only stores the arguments; nothing is shown until ExecuteX runs.
TTouchGetThread::TTouchGetThread(TTouchKeypadPanel* keypad, std::string title, QWidget* disablePanel,
                                 const TTouchKeypadOptions& options)
    : m_keypad(keypad), m_title(std::move(title)), m_disablePanel(disablePanel), m_options(options)
{
}

void TTouchGetThread::ExecuteX()
{
    // The worker hands showing and reading to the main thread and in between polls the answer flag
    // 1 ms at a time. A true result from TermSleep also ends the wait.
    ImplicitSynchronize(std::string(), [this] { ShowKeypad(); }, this);
    while (!m_answered.load() && !TermSleep(1)) {
    }
    ImplicitSynchronize(std::string(), [this] { ReadResult(); }, this);
}

void TTouchGetThread::ShowKeypad()
{
    QWidget* main = nullptr;
    if (!m_keypad) {
        // Over the main window, unless the panel to disable holds the main window itself.
        main = DialogHost().MainWindow();
        // A keypad made a child of a window that is about to be disabled would be disabled with
        // it, so it becomes a window of its own.
        if (main && m_disablePanel && (m_disablePanel == main || m_disablePanel->isAncestorOf(main)))
            main = nullptr;
        m_keypad = new TTouchKeypadPanel(main);
        m_ownKeypad = true;
        if (!main) {
            m_keypad->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
            m_keypad->setWindowTitle(ToQString(m_title.empty() ? KeypadPictureName(m_options.picture) : m_title));
        }
    }
    if (m_disablePanel && m_disablePanel->isEnabled()) {
        m_disablePanel->setEnabled(false);
        m_disabled = true;
    }
    // A keypad destroyed before an answer also ends the wait. ReadResult then finds the QPointer
    // null and leaves the default result: Cancel, 0.
    m_keypadGone = QObject::connect(m_keypad, &QObject::destroyed, [this] { m_answered = true; });
    m_keypad->SetAnsweredHandler([this] { m_answered = true; });
    m_keypad->Start(m_title, m_options);
    if (m_ownKeypad) {
        // Sized and placed once the prompt's keys are shown, so that none of them is squeezed.
        m_keypad->adjustSize();
        if (main)
            m_keypad->move(main->rect().center() - m_keypad->rect().center());
        else if (DialogHost().ShowOverSalesScreens(*m_keypad))
            ;  // drawn at the sale screens' scale, over them
        else if (m_disablePanel)
            CentreOnWindow(*m_keypad, m_disablePanel);  // it asks for that panel's window
        else
            CentreOnOwner(*m_keypad);
    }
    m_keypad->show();
    m_keypad->raise();
    m_keypad->activateWindow();
    m_keypad->setFocus();
    g_activeKeypad = m_keypad;
}

void TTouchGetThread::ReadResult()
{
    // Disconnected first, so that deleting its own keypad below does not fire the destroyed
    // handler again.
    QObject::disconnect(m_keypadGone);
    if (m_keypad) {
        const TTouchKeypadState& state = m_keypad->State();
        // Any outcome other than Ok counts as Cancel, and the number is 0 unless the answer is Ok.
        m_result.outcome = state.Outcome() == TTouchOutcome::Ok ? TTouchOutcome::Ok : TTouchOutcome::Cancel;
        m_result.number = m_result.outcome == TTouchOutcome::Ok ? state.Number() : 0;
        m_result.mode = state.Mode();
        // The handler captures this prompt, which ends with TouchGet, while a caller's keypad
        // outlives it.
        m_keypad->SetAnsweredHandler({});
        m_keypad->hide();
        // Only a keypad this prompt made is deleted; a caller's keypad is just hidden.
        if (m_ownKeypad)
            delete m_keypad.data();
    }
    // Re-enabled only when this prompt disabled it, so a panel that was already disabled stays
    // disabled.
    if (m_disabled && m_disablePanel)
        m_disablePanel->setEnabled(true);
    if (g_activeKeypad == m_keypad)
        g_activeKeypad = nullptr;
}

TTouchGetResult TouchGet(TTouchKeypadPanel* keypad, const std::string& title, QWidget* disablePanel,
                         const TTouchKeypadOptions& options)
{
    TTouchGetThread prompt(keypad, title, disablePanel, options);
    prompt.Resume();
    // On the main thread, events keep running until the worker finishes (the keypad's touches
    // among them); WaitFor follows in both cases.
    if (IsMainThread())
        ModalWaitUntil([&prompt] { return prompt.Finished(); });
    prompt.WaitFor();
    return prompt.Result();
}

TTouchGetResult TouchGet(const std::string& title, QWidget* disablePanel, const TTouchKeypadOptions& options)
{
    // With no keypad of the caller's, the prompt makes its own.
    return TouchGet(nullptr, title, disablePanel, options);
}

TTouchKeypadPanel* ActiveTouchKeypad()
{
    // Null when no prompt is open or its panel has been destroyed.
    return g_activeKeypad;
}

} // namespace zentova
