// The sale screen's "Advanced" functions: after the manager prompt, the "Advanced Functions"
// panel (with "Open Drawer") and its "Reverse Confirmed Item" panel, shown over the order screen's side panel until
// "Finish". The work runs on the main thread, handed over by TAdvancedFunctionsThread, so that
// the click that starts it returns first.
#pragma once

#include "common/thread_x.h"
#include "stock/reverse_confirmed.h"

#include <QRect>

#include <functional>

class QListWidget;
class QPushButton;
class QWidget;

namespace zentova {

inline constexpr const char* kNotYetImplemented = "Not Yet Implemented";

struct TAdvancedFunctionsParts {
    // The order the panels work on, and the menu whose captions they show.
    std::function<ordlisttype&()> order;
    std::function<const TCategoryList&()> categories;
    TReversedItems* reversed = nullptr;
    // The manager prompt: true when granted.
    std::function<bool()> managerPrompt;
    // "Open Drawer": the cash drawer's pulse, logged (the manager has been asked already).
    std::function<void()> openDrawer;
    std::function<void(bool enabled)> enableSalesMenu;
    std::function<void()> redrawOrderList;
    // Where the panels go, in screen pixels.
    std::function<QRect()> place;
};

class TAdvancedFunctions {
public:
    // The two panels are made once, without a parent: the frame window borrows them.
    explicit TAdvancedFunctions(TAdvancedFunctionsParts parts);
    ~TAdvancedFunctions();
    TAdvancedFunctions(const TAdvancedFunctions&) = delete;
    TAdvancedFunctions& operator=(const TAdvancedFunctions&) = delete;

    // The "Advanced" button: the menu off, and the work handed to the main thread.
    void Start();
    // The work itself (main thread): the prompt, then the panels until "Finish".
    void Run();
    bool Running() const { return m_running; }

    QWidget* AdvancedPanel() const { return m_advancedPanel; }
    QWidget* ReversePanel() const { return m_reversePanel; }

private:
    enum class TState { Choose, ReverseItem, ReverseSale, Finished };

    void BuildAdvancedPanel();
    void BuildReversePanel();
    void FillReverseList();
    void ReverseSelected();

    TAdvancedFunctionsParts m_parts;
    QWidget* m_advancedPanel;
    QWidget* m_reversePanel;
    QListWidget* m_reverseList = nullptr;
    QPushButton* m_reverseButton = nullptr;
    std::vector<TReversibleLine> m_entries;
    TState m_state = TState::Finished;
    bool m_running = false;
};

// Hands TAdvancedFunctions::Run to the main thread and frees itself.
class TAdvancedFunctionsThread : public TThreadX {
public:
    explicit TAdvancedFunctionsThread(TAdvancedFunctions& functions);

protected:
    void ExecuteX() override;

private:
    TAdvancedFunctions& m_functions;
};

} // namespace zentova
