// The touch keypad that asks for a number, and TouchGet, its modal call. The typing rules are
// TTouchKeypadState (common/touch_keypad_state.h); this is the panel around them.
#pragma once

#include "common/thread_x.h"
#include "common/touch_keypad_state.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zentova {

class TTouchKeypadPanel : public QWidget {
    Q_OBJECT

public:
    explicit TTouchKeypadPanel(QWidget* parent = nullptr);

    // The store's currency symbol, shown on the currency key of every keypad.
    static void SetCurrencySymbol(const std::string& symbol);
    static std::string CurrencySymbol();

    // A fresh prompt: title, picture, the keys the options offer, an empty entry.
    void Start(const std::string& title, const TTouchKeypadOptions& options);
    const TTouchKeypadState& State() const { return m_state; }
    // The title of the prompt (may be empty).
    std::string Title() const;

    // The button of a key (named pay…btn, its caption as accessible name).
    QPushButton* KeyButton(TKeypadKey key) const;
    // Clicks the key's button when the keypad shows it; false otherwise.
    bool Press(TKeypadKey key);
    bool PressCaption(const std::string& caption);

    // Called once Y or N has answered the prompt.
    void SetAnsweredHandler(std::function<void()> handler) { m_onAnswered = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddKey(TKeypadKey key, const char* name, int row, int column, int rowSpan = 1, int columnSpan = 1);
    void KeyClicked(TKeypadKey key);
    bool TypeKey(int key, const QString& text);
    void Refresh();

    TTouchKeypadState m_state;
    QLabel* m_title = nullptr;
    QLabel* m_picture = nullptr;
    QLineEdit* m_entry = nullptr;
    std::map<TKeypadKey, QPushButton*> m_keys;
    std::function<void()> m_onAnswered;
};

struct TTouchGetResult {
    double number = 0;  // 0 when cancelled or empty
    TTouchOutcome outcome = TTouchOutcome::Cancel;
    TKeypadMode mode = TKeypadMode::Plain;  // which symbol led the entry at the answer
};

// One keypad prompt as a worker: shows the keypad on the main thread, waits 1 ms at a time for
// Y or N, reads the result on the main thread. Without a keypad of the caller's it shows its own,
// over the main window (or as a window of its own).
class TTouchGetThread : public TThreadX {
public:
    TTouchGetThread(TTouchKeypadPanel* keypad, std::string title, QWidget* disablePanel,
                    const TTouchKeypadOptions& options);
    // Valid once the thread has finished.
    const TTouchGetResult& Result() const { return m_result; }

protected:
    void ExecuteX() override;

private:
    void ShowKeypad();
    void ReadResult();

    QPointer<TTouchKeypadPanel> m_keypad;
    bool m_ownKeypad = false;
    std::string m_title;
    QPointer<QWidget> m_disablePanel;
    bool m_disabled = false;
    TTouchKeypadOptions m_options;
    std::atomic<bool> m_answered{false};
    QMetaObject::Connection m_keypadGone;
    TTouchGetResult m_result;
};

// Asks for a number and waits: the main thread keeps processing events meanwhile, a worker
// simply blocks. `disablePanel` (may be none) is disabled until the answer.
TTouchGetResult TouchGet(TTouchKeypadPanel* keypad, const std::string& title, QWidget* disablePanel,
                         const TTouchKeypadOptions& options);
TTouchGetResult TouchGet(const std::string& title, QWidget* disablePanel, const TTouchKeypadOptions& options);

// The keypad of the prompt being answered, or none (main thread only).
TTouchKeypadPanel* ActiveTouchKeypad();

} // namespace zentova
