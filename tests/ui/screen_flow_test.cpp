// The screen flow's state machine without windows: guards in order, leave steps that refuse,
// back navigation, edit marks, the activity log; the fade figures and the module actions.
#include "shell/fade.h"
#include "shell/main_menu_actions.h"
#include "shell/screen_flow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zentova {
namespace {

// A screen that records its steps in a shared journal and refuses to be left while asked to.
class TJournalScreen : public TScreen {
public:
    TJournalScreen(TScreenCode code, std::vector<std::string>& journal) : TScreen(code), m_journal(journal) {}

    bool refuse = false;

    bool Leave(TScreenCode target) override
    {
        m_journal.push_back(std::string("leave ") + ScreenName(Code()) + " for " + ScreenName(target));
        return !refuse;
    }
    void Enter(TScreenCode previous) override
    {
        m_journal.push_back(std::string("enter ") + ScreenName(Code()) + " from " + ScreenName(previous));
    }

private:
    std::vector<std::string>& m_journal;
};

class ScreenFlowTest : public ::testing::Test {
protected:
    ScreenFlowTest()
    {
        TScreenFlowHooks hooks;
        hooks.Alert = [this](const std::string& text, const std::string& title) { alerts.push_back(title + ": " + text); };
        hooks.Ask = [this](const std::string& title, const std::string& confirm, const std::string& cancel) {
            questions.push_back(title + " [" + confirm + "/" + cancel + "]");
            return answer;
        };
        hooks.Log = [this](const std::string& entry) { log.push_back(entry); };
        hooks.ConfirmOrderClose = [this] {
            ++tableChecks;
            tablesOpen = tablesOpen && !closeAll;
            return !tablesOpen;
        };
        hooks.BackupRunning = [this] { return backupRunning; };
        flow = std::make_unique<TScreenFlow>(std::move(hooks));
        for (TScreenCode code : {TScreenCode::Void, TScreenCode::Main, TScreenCode::Config, TScreenCode::User,
                                 TScreenCode::Reptra}) {
            auto screen = std::make_unique<TJournalScreen>(code, journal);
            screens[ScreenIndex(code)] = screen.get();
            flow->Register(std::move(screen));
        }
    }

    TJournalScreen& Screen(TScreenCode code) { return *screens[ScreenIndex(code)]; }

    std::unique_ptr<TScreenFlow> flow;
    TJournalScreen* screens[kScreenCodeCount] = {};
    std::vector<std::string> journal, alerts, questions, log;
    bool answer = false, tablesOpen = false, closeAll = false, backupRunning = false;
    int tableChecks = 0;
};

TEST_F(ScreenFlowTest, ChangeLeavesThenEntersAndLogs)
{
    EXPECT_EQ(flow->CurrentScreen(), TScreenCode::Void);
    ASSERT_TRUE(flow->ChangeScreen(TScreenCode::Main));
    ASSERT_TRUE(flow->ChangeScreen(TScreenCode::Reptra));
    EXPECT_EQ(journal, (std::vector<std::string>{"leave Void for Main", "enter Main from Void", "leave Main for Reptra",
                                                 "enter Reptra from Main"}));
    EXPECT_EQ(log, (std::vector<std::string>{"ChangeScreen(Main)", "ChangeScreen(Reptra)"}));
    EXPECT_EQ(flow->CurrentScreen(), TScreenCode::Reptra);
    EXPECT_EQ(flow->PreviousScreen(), TScreenCode::Main);
}

TEST_F(ScreenFlowTest, RefusedChangesLeaveEverythingAsItWas)
{
    ASSERT_TRUE(flow->ChangeScreen(TScreenCode::Main));
    journal.clear();
    log.clear();

    // An unregistered screen cannot be reached; nothing is left.
    EXPECT_FALSE(flow->ChangeScreen(TScreenCode::Sum));
    // The change lock refuses before anything else.
    flow->SetChangeLock(true);
    tablesOpen = true;
    EXPECT_FALSE(flow->ChangeScreen(TScreenCode::Config));
    flow->SetChangeLock(false);
    // A running backup is told about and refuses before the tables are asked about.
    backupRunning = true;
    EXPECT_FALSE(flow->ChangeScreen(TScreenCode::Config));
    EXPECT_EQ(alerts, std::vector<std::string>{"User Information: Please wait for the current backup to finish."});
    EXPECT_EQ(tableChecks, 0);
    backupRunning = false;
    // Open tables and "Don't Close" keep the main menu.
    EXPECT_FALSE(flow->ChangeScreen(TScreenCode::Config));
    EXPECT_EQ(tableChecks, 1);
    EXPECT_TRUE(tablesOpen);
    // The leave step may refuse.
    tablesOpen = false;
    Screen(TScreenCode::Main).refuse = true;
    EXPECT_FALSE(flow->ChangeScreen(TScreenCode::Config));

    EXPECT_EQ(journal, std::vector<std::string>{"leave Main for Config"});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(flow->CurrentScreen(), TScreenCode::Main);
}

TEST_F(ScreenFlowTest, OpenTablesAreAskedAboutOnlyForTheSetUpScreens)
{
    ASSERT_TRUE(flow->ChangeScreen(TScreenCode::Main));
    tablesOpen = true;
    EXPECT_TRUE(flow->ChangeScreen(TScreenCode::Reptra));
    EXPECT_EQ(tableChecks, 0);
    EXPECT_TRUE(tablesOpen);

    closeAll = true;
    EXPECT_TRUE(flow->ChangeScreen(TScreenCode::User));
    EXPECT_EQ(tableChecks, 1);
    EXPECT_FALSE(tablesOpen);
}

TEST_F(ScreenFlowTest, BackNavigationAndMarks)
{
    // Before any screen set it, going back is the exit.
    EXPECT_EQ(flow->BackScreen(), TScreenCode::Void);
    ASSERT_TRUE(flow->ChangeScreen(TScreenCode::Config));
    flow->SetBack(TScreenCode::DefParam);
    EXPECT_EQ(flow->BackScreen(), TScreenCode::Config);
    ASSERT_TRUE(flow->ChangeScreen(TScreenCode::User));

    // A refused "Don't Save" does not leave its mark behind for a later "Done".
    Screen(TScreenCode::User).refuse = true;
    EXPECT_FALSE(flow->MarkAndGoBack(TEditMark::DontSave));
    EXPECT_EQ(flow->Mark(), TEditMark::None);

    // The leave step sees the mark; the next screen starts without it.
    TEditMark seen = TEditMark::None;
    class TMarkReader : public TScreen {
    public:
        TMarkReader(TScreenNavigator& flow, TEditMark& seen) : TScreen(TScreenCode::User), m_flow(flow), m_seen(seen) {}
        bool Leave(TScreenCode) override
        {
            m_seen = m_flow.Mark();
            return true;
        }

    private:
        TScreenNavigator& m_flow;
        TEditMark& m_seen;
    };
    flow->Register(std::make_unique<TMarkReader>(*flow, seen));
    EXPECT_TRUE(flow->MarkAndGoBack(TEditMark::DontSave));
    EXPECT_EQ(seen, TEditMark::DontSave);
    EXPECT_EQ(flow->CurrentScreen(), TScreenCode::Config);
    EXPECT_EQ(flow->Mark(), TEditMark::None);
}

// An editing screen's leave step as the master files use it.
class TEditProbe : public TScreen {
public:
    TEditProbe(TScreenNavigator& flow) : TScreen(TScreenCode::User), m_flow(flow) {}
    bool changed = false;
    bool discarded = false;
    bool Leave(TScreenCode target) override
    {
        discarded = m_flow.DiscardEdits(target, {TScreenCode::Void}, changed, "Users Master File");
        return true;
    }

private:
    TScreenNavigator& m_flow;
};

TEST_F(ScreenFlowTest, DiscardEditsFollowsTheMarksTheTargetAndTheAnswer)
{
    struct TCase {
        TEditMark Mark; // made by the "Save" / "Don't Save" areas, which go back to Config
        TScreenCode Target;
        bool Changed;
        bool Answer; // "Save"
        bool Discard;
        bool Asked;
    };
    const TCase cases[] = {
        {TEditMark::DontSave, TScreenCode::Config, false, true, true, false},
        {TEditMark::Save, TScreenCode::Config, true, false, false, false},
        {TEditMark::None, TScreenCode::Void, false, false, false, false},
        {TEditMark::None, TScreenCode::Void, true, false, true, true},
        {TEditMark::None, TScreenCode::Void, true, true, false, true},
        {TEditMark::None, TScreenCode::Main, true, false, false, false},
    };
    auto probe = std::make_unique<TEditProbe>(*flow);
    TEditProbe& screen = *probe;
    flow->Register(std::move(probe));
    for (const TCase& c : cases) {
        questions.clear();
        answer = c.Answer;
        ASSERT_TRUE(flow->ChangeScreen(TScreenCode::Config));
        flow->SetBack(TScreenCode::DefParam);
        ASSERT_TRUE(flow->ChangeScreen(TScreenCode::User));
        screen.changed = c.Changed;
        if (c.Mark != TEditMark::None)
            ASSERT_TRUE(flow->MarkAndGoBack(c.Mark));
        else
            ASSERT_TRUE(flow->ChangeScreen(c.Target));
        EXPECT_EQ(screen.discarded, c.Discard) << ScreenName(c.Target) << " changed " << c.Changed;
        EXPECT_EQ(questions, c.Asked ? std::vector<std::string>{"Save Users Master File? [Save/Don't Save]"}
                                     : std::vector<std::string>{});
    }
}

TEST(FadeTest, StepChangeAndRetuning)
{
    // 1024 x 768 at speed 6.0: 786432 / 50000 x 6.0 = 94.37, so 94 a millisecond.
    EXPECT_EQ(FadeChange(FadeStep(1024, 768, TFadeChoice::Automatic, false), 6.0), 94);
    // Small windows still move by at least 2 x speed; "Very Fast" adds 5 to the step.
    EXPECT_DOUBLE_EQ(FadeStep(100, 100, TFadeChoice::Automatic, false), 2.0);
    EXPECT_DOUBLE_EQ(FadeStep(100, 100, TFadeChoice::VeryFast, false), 7.0);
    EXPECT_DOUBLE_EQ(FadeStep(100, 100, TFadeChoice::Instantaneous, false), 255.0);
    EXPECT_DOUBLE_EQ(FadeStep(100, 100, TFadeChoice::Automatic, true), 255.0);
    EXPECT_DOUBLE_EQ(FadeStep(4000, 4000, TFadeChoice::Automatic, false), 255.0);
    EXPECT_EQ(FadeChange(255.0, 200.0), 255);

    // A fade of 300 ms at 6.0 would ask for 9.0; the speed moves by 0.1 at most.
    EXPECT_DOUBLE_EQ(RetuneFadeSpeed(6.0, 300), 6.1);
    EXPECT_DOUBLE_EQ(RetuneFadeSpeed(6.0, 100), 5.9);
    EXPECT_DOUBLE_EQ(RetuneFadeSpeed(6.0, 201), 6.0 * 201 / 200);
    EXPECT_DOUBLE_EQ(RetuneFadeSpeed(1.0, 10), 1.0);
    EXPECT_DOUBLE_EQ(RetuneFadeSpeed(255.0, 1000), 255.0);
}

TEST(MainMenuActionsTest, ModulesAndTheSalesRequirement)
{
    EXPECT_EQ(ModuleAction(0).Target, TScreenCode::Serv);
    EXPECT_STREQ(ModuleAction(0).Title, "Cannot Load Server Module");
    EXPECT_EQ(ModuleAction(1).Target, TScreenCode::Login);
    EXPECT_STREQ(ModuleAction(1).Title, "Cannot Load Sales Module");
    EXPECT_TRUE(ModuleAction(5).BackToMain);
    EXPECT_EQ(ModuleAction(5).Target, TScreenCode::Omn);
    EXPECT_FALSE(ModuleAction(6).NeedsSalesInit);

    const std::string noUsers = "There are no users,\r\n please create one in the Users Master File.";
    const std::string noCategories =
        "There are no Sales Item Categories,\r\n please create one in the Sales Items Master File.";
    EXPECT_EQ(SalesInitProblem({0, 5, false}), noUsers);
    EXPECT_EQ(SalesInitProblem({1, 0, false}), noCategories);
    EXPECT_EQ(SalesInitProblem({1, 1, false}), "");
    // The open menu editor holds a blank category.
    EXPECT_EQ(SalesInitProblem({1, 1, true}), noCategories);
    EXPECT_EQ(SalesInitProblem({1, 2, true}), "");
}

} // namespace
} // namespace zentova
