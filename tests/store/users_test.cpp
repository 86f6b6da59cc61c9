// Users and managers: their files, password and name rules with the exact messages, provisional
// names, generated passwords, sign-in on the pad, the restricted area and the activity log.
#include "store/users.h"

#include "cfg_bytes.h"
#include "common/exception.h"
#include "scratch_folder.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/sign_in_entry.h"
#include "store/user_activity_log.h"
#include "store/user_checks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::TCfgBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// The text PassCheck puts between a refusal and a generated password; PasswordRules splits each
// refusal on it to pull out the three-digit suggestion.
constexpr const char* kSuggestion = "\r\nIf you want, you can use this randomly generated password: ";

// Each test gets its own scratch folder and data store, so the files written with DynCompat and
// the ones TUsers reads stay inside this test's folder.
class UsersTest : public ::testing::Test {
protected:
    // The store is current for the whole test, and the destructor body clears it before m_store
    // itself is destroyed, so no later test is left pointing at a dead store.
    UsersTest() { TDataStore::SetCurrent(&m_store); }
    ~UsersTest() override { TDataStore::SetCurrent(nullptr); }

    // Users and managers written as files and loaded, as at start-up.
    void Load(const std::vector<TUserRecord>& users, const std::vector<TUserRecord>& managers)
    {
        // Both files are written before either load, as at start-up; LoadUsers adds to the list it
        // already holds, so a second Load on the same fixture adds users again.
        WriteFileBytes(DynCompat("USR"), Bytes(users));
        WriteFileBytes(DynCompat("MSR"), Bytes(managers));
        m_users.LoadUsers();
        m_users.LoadMUsers();
    }

    // Builds a file image, for each person in list order the name through Str1 then the password
    // through Word; an empty list gives an empty string, which the loaders report as damaged.
    static std::string Bytes(const std::vector<TUserRecord>& people)
    {
        TCfgBytes bytes;
        for (const TUserRecord& person : people)
            bytes.Str1(person.name).Word(person.password);
        return bytes.Bytes();
    }

    TScratchFolder m_folder;
    // Declared after m_folder, so the folder exists when the store is built from its path;
    // program/ and tmp/ sit side by side inside it.
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
    TUsers m_users;
};

// The third record has an empty name and a password with both bytes set (0x0201), so an empty
// string and the byte order of Word must both survive a load and a save unchanged.
TEST_F(UsersTest, FilesRoundTripByteForByte)
{
    const std::string usr = Bytes({{"Anna", 123}, {"Ben", 999}, {"", 0x0201}});
    WriteFileBytes(DynCompat("USR"), usr);
    m_users.LoadUsers();
    ASSERT_EQ(m_users.Users().size(), 3u);
    EXPECT_EQ(m_users.Users()[1].name, "Ben");
    EXPECT_EQ(m_users.Users()[2].password, 0x0201);
    // SaveUsers takes the file name, so the copy goes to USR2 and is compared with the original
    // bytes without overwriting USR.
    m_users.SaveUsers("USR2");
    EXPECT_EQ(ReadFileBytes(DynCompat("USR2")), usr);

    const std::string msr = Bytes({{"Owner", 4321}, {"Deputy", 0}});
    WriteFileBytes(DynCompat("MSR"), msr);
    m_users.LoadMUsers();
    ASSERT_EQ(m_users.Managers().size(), 2u);
    // FirstManagerPassword comes from the first record of MSR, here Owner's 4321.
    EXPECT_EQ(m_users.FirstManagerPassword(), 4321);
    // MSR is removed first, so the comparison shows that SaveMUsers wrote the file itself instead
    // of leaving the earlier bytes in place.
    std::filesystem::remove(DynCompat("MSR"));
    m_users.SaveMUsers();
    EXPECT_EQ(ReadFileBytes(DynCompat("MSR")), msr);
}

TEST_F(UsersTest, LoadingUsersAppendsAndForgetsWhoWasSignedIn)
{
    WriteFileBytes(DynCompat("USR"), Bytes({{"Anna", 123}, {"Ben", 456}}));
    m_users.LoadUsers();
    // SignIn takes an index into Users(); 1 is Ben.
    m_users.SignIn(1);
    EXPECT_EQ(m_users.CurrentUser(), 1);

    // Loading the same two-record file again appends them, giving 2 + 2 = 4 records, and clears
    // every signedIn flag and the current user, Ben's sign-in included.
    m_users.LoadUsers();
    ASSERT_EQ(m_users.Users().size(), 4u);
    for (const TUserRecord& user : m_users.Users())
        EXPECT_FALSE(user.signedIn) << user.name;
    EXPECT_EQ(m_users.CurrentUser(), kNoUser);

    // A missing file leaves the list as it is; an empty one adds nobody and is told, since no
    // save leaves a file of no bytes.
    m_users.LoadUsers("USR3");
    EXPECT_EQ(m_users.Users().size(), 4u);
    WriteFileBytes(DynCompat("USR3"), "");
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    m_users.LoadUsers("USR3");
    // The empty reporter set afterwards keeps later loads from pushing into this test's local
    // vector.
    SetDamageReporter({});
    EXPECT_EQ(m_users.Users().size(), 4u);
    ASSERT_EQ(told.size(), 1u);
    // The expected text carries the byte offset 0, the file's path and the path of its .damaged
    // copy.
    EXPECT_EQ(told[0], DamagedFileText(DynCompat("USR3"), 0, DynCompat("USR3") + ".damaged",
                                       "The file is empty, so nobody in it can sign in until they are entered again."));
}

TEST_F(UsersTest, ATruncatedRecordIsToldAndTheWholeRecordsAreUsed)
{
    const std::string zoe = Bytes({{"Zoe", 789}});
    // One whole record is followed by a damaged tail, either the first five bytes of Ben's record
    // or a three-byte string; in both rounds the bytes before the tail form a whole record, so the
    // reported offset equals zoe.size().
    for (const std::string& damaged : {Bytes({{"Ben", 456}}).substr(0, 5), std::string("\x05" "Ca", 3)}) {
        std::vector<std::string> told;
        SetDamageReporter([&](const std::string& text) { told.push_back(text); });
        // The previous round's .damaged copy is removed, so the check at the end of each round
        // sees only the copy made by this load.
        std::filesystem::remove(DynCompat("USR") + ".damaged");
        WriteFileBytes(DynCompat("USR"), zoe + damaged);
        // ClearUsers empties the list first, because LoadUsers appends and the count of one would
        // otherwise include the earlier rounds.
        m_users.ClearUsers();
        m_users.LoadUsers();
        SetDamageReporter({});
        ASSERT_EQ(m_users.Users().size(), 1u);
        EXPECT_EQ(m_users.Users()[0].name, "Zoe");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("damaged at byte " + std::to_string(zoe.size()) + "."), std::string::npos) << told[0];
        // The whole damaged file is copied to the .damaged path, while the original is left as it
        // was.
        EXPECT_EQ(ReadFileBytes(DynCompat("USR") + ".damaged"), zoe + damaged);
        EXPECT_EQ(ReadFileBytes(DynCompat("USR")), zoe + damaged) << "loading writes nothing";
    }
}

TEST_F(UsersTest, MissingOrEmptyManagersFileGivesOneManagerWithoutPassword)
{
    // The false round runs first with no MSR written at all; the true round then writes an empty
    // one.
    for (bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile);
        if (emptyFile)
            WriteFileBytes(DynCompat("MSR"), "");
        std::vector<std::string> told;
        SetDamageReporter([&](const std::string& text) { told.push_back(text); });
        m_users.LoadMUsers();
        SetDamageReporter({});
        // A file of no bytes lost its managers: it is told, a missing one is not.
        EXPECT_EQ(told.size(), emptyFile ? 1u : 0u);
        // Unlike LoadUsers, the second round still ends with one manager, so this load does not
        // add to what the first round left.
        ASSERT_EQ(m_users.Managers().size(), 1u);
        EXPECT_EQ(m_users.Managers()[0], (TUserRecord{"New User", 0}));
        EXPECT_EQ(m_users.SelectedManager(), 0);
        // The only manager without a password opens the back office without a question.
        EXPECT_FALSE(m_users.ManagerPromptNeeded());
    }
    // The prompt is skipped in the one-manager, zero-password case, but not for two managers both
    // at 0, nor for one manager with password 7.
    Load({}, {{"Owner", 0}, {"Deputy", 0}});
    EXPECT_TRUE(m_users.ManagerPromptNeeded());
    Load({}, {{"Owner", 7}});
    EXPECT_TRUE(m_users.ManagerPromptNeeded());
}

TEST_F(UsersTest, CheckExistsLooksAtUsersAndManagers)
{
    Load({{"Anna", 123}, {"Ben", 456}}, {{"Owner", 789}});
    m_users.SelectUser(0);
    // Excluding the selected user (Anna, 123) lets her keep her own password, while Ben's 456 and
    // the manager's 789 still count as taken, so managers are searched too.
    EXPECT_TRUE(m_users.CheckExists(123, TExclude::None));
    EXPECT_FALSE(m_users.CheckExists(123, TExclude::SelectedUser));
    EXPECT_TRUE(m_users.CheckExists(456, TExclude::SelectedUser));
    EXPECT_TRUE(m_users.CheckExists(789, TExclude::SelectedUser));
    EXPECT_FALSE(m_users.CheckExists(111, TExclude::None));
}

TEST_F(UsersTest, GeneratedPasswordsUseDigitsOneToEightAndAreFree)
{
    // 111 and 112 belong to users and 113 to the manager, so Generate must turn down all three
    // candidates before it takes 888.
    Load({{"Anna", 111}, {"Ben", 112}}, {{"Owner", 113}});
    // The draws are 1,1,1 (taken), 1,1,2 (taken), 1,1,3 (a manager's), then 8,8,8.
    std::vector<int> draws{1, 1, 1, 1, 1, 2, 1, 1, 3, 8, 8, 8};
    std::size_t next = 0;
    // The source replaces the random draw; draws.at throws if more than twelve digits are asked
    // for, and the next check shows exactly twelve were used, three per candidate for four
    // candidates.
    m_users.SetDigitSource([&] { return draws.at(next++); });
    EXPECT_EQ(m_users.Generate(), 888);
    EXPECT_EQ(next, draws.size());

    m_users.SetDigitSource({});
    // A fresh TUsers with nobody loaded uses its default draw, and every candidate is free for it.
    TUsers random;
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = std::to_string(random.Generate());
        ASSERT_EQ(text.size(), 3u);
        for (char digit : text)
            EXPECT_TRUE(digit >= '1' && digit <= '8') << text;
        seen.insert(std::stoi(text));
    }
    // Over 50 distinct values out of 200 draws, from the 8 * 8 * 8 = 512 possible, shows the draws
    // vary instead of repeating.
    EXPECT_GT(seen.size(), 50u);
}

TEST_F(UsersTest, GenerateGivesUpWhenEveryPasswordIsTaken)
{
    // Builds one user for every three-digit password with digits 1 to 8, all 512 of them; for
    // example a = 3, b = 1, c = 7 gives user U317 with password 317.
    std::vector<TUserRecord> everyone;
    for (int a = 1; a <= 8; ++a)
        for (int b = 1; b <= 8; ++b)
            for (int c = 1; c <= 8; ++c)
                everyone.push_back({"U" + std::to_string(a * 100 + b * 10 + c), static_cast<std::uint16_t>(a * 100 + b * 10 + c)});
    Load(everyone, {});
    // With all 512 candidates taken, Generate returns 0 instead of a password.
    EXPECT_EQ(m_users.Generate(), 0);
    // The refusal then comes without a suggestion, and 999 is still free.
    EXPECT_EQ(PassCheck(m_users, "111").text,
              "Error in field 'Password', this user password has been used before - please choose another unique "
              "password for this user.");
    // 999 holds a 9, a digit Generate never draws, so no user above has it and PassCheck accepts
    // it.
    EXPECT_TRUE(PassCheck(m_users, "999").Accepted());
}

TEST_F(UsersTest, PasswordRules)
{
    Load({{"Anna", 123}, {"Ben", 456}}, {{"Owner", 789}});
    // Ben (456) is selected, so his own password counts as free in the cases below.
    m_users.SelectUser(1);
    const std::string used =
        "Error in field 'Password', this user password has been used before - please choose another unique password "
        "for this user.";
    // suggests says whether the refusal must end with kSuggestion and a generated password; empty
    // input gets the plain message only.
    const struct {
        std::string password;
        std::string message; // empty: accepted
        bool suggests;
    } cases[] = {
        {"", "Please enter a value for field 'Password'.", false},
        {"12", "Error in field 'Password', password must be three digits in length.", true},
        {"1234", "Error in field 'Password', password must be three digits in length.", true},
        {"102", "Error in field 'Password', digits in password must be between 1 and 9.", true},
        {"12a", "Error in field 'Password', digits in password must be between 1 and 9.", true},
        {"123", used, true},  // another user's
        {"789", used, true},  // the manager's
        {"456", "", false},   // the selected user keeps their own
        {"999", "", false},
        {"111", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const TFormCheck check = PassCheck(m_users, c.password);
        if (c.message.empty()) {
            EXPECT_TRUE(check.Accepted());
            continue;
        }
        EXPECT_EQ(check.field, 0);
        EXPECT_EQ(check.title, "Form Error");
        if (!c.suggests) {
            EXPECT_EQ(check.text, c.message);
            continue;
        }
        // rfind at position 0 checks that the text starts with the message followed by
        // kSuggestion; whatever follows is the suggestion.
        ASSERT_EQ(check.text.rfind(c.message + kSuggestion, 0), 0u) << check.text;
        const std::string suggestion = check.text.substr(c.message.size() + std::string(kSuggestion).size());
        ASSERT_EQ(suggestion.size(), 3u);
        // The suggestion must be free with nothing excluded, so it could go to any user.
        EXPECT_FALSE(m_users.CheckExists(std::stoi(suggestion), TExclude::None)) << suggestion;
    }
}

TEST_F(UsersTest, NewUserFormChecksNameThenPassword)
{
    Load({{"Anna", 123}, {"Ben", 456}}, {{"Owner", 789}});
    // Anna is selected, yet the user being made may not reuse her 123.
    m_users.SelectUser(0);
    const struct {
        std::string name, password;
        // field is the index of the field at fault, 0 the name and 1 the password, or -1 when the
        // form is accepted.
        int field;
        std::string start;
    } cases[] = {
        {"", "999", 0, "Please enter a value for field 'Name'."},
        {"ANNA", "999", 0, "Error in field 'Name', this user name has been used before"},
        {"owner", "999", 0, "Error in field 'Name', this user name has been used before"},
        {"Carl", "", 1, "Please enter a value for field 'Password'."},
        {"Carl", "99", 1, "Error in field 'Password', password must be three digits in length."},
        // The user selected on the screen is not the one being made: their password is taken too.
        {"Carl", "123", 1, "Error in field 'Password', this user password has been used before"},
        {"Carl", "999", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "/" + c.password);
        const TFormCheck check = UsrAddCheck(m_users, c.name, c.password);
        EXPECT_EQ(check.field, c.field);
        // Only the start of each text is compared, since a password refusal can carry a generated
        // suggestion after its message.
        EXPECT_EQ(check.text.rfind(c.start, 0), 0u) << check.text;
    }
    // With both the name and the password wrong ("1" is too short), the text is the name message
    // alone, so the name is checked first and stops the form.
    EXPECT_EQ(UsrAddCheck(m_users, "ANNA", "1").text,
              "Error in field 'Name', this user name has been used before - please choose another unique name for "
              "this user.");
    // Renaming a user to their own name in other capitals is no clash.
    EXPECT_TRUE(UserNameCheck(m_users, "anna", 0).Accepted());
}

TEST_F(UsersTest, ProvisionalNameFollowsTheLargestNewUserNumber)
{
    // The number is read case-insensitively from names of the form "New User <n>", and the largest
    // plus one is used: 3 and 7 give 8, 12 and 9 give 13; names with no number, letters in it, a
    // double space or another prefix count for nothing, nor does 0, so those lists start at 1.
    const struct {
        std::vector<std::string> names;
        std::string expected;
    } cases[] = {
        {{}, "New User 1"},
        {{"New User 3", "new user 7", "Anna"}, "New User 8"},
        {{"NEW USER 12", "New User 9"}, "New User 13"},
        {{"New User", "New User x", "New User 2b", "New User  4", "Old User 5"}, "New User 1"},
        {{"new user 0"}, "New User 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<TUserRecord> users;
        // Passwords from 111 upward keep each loaded user distinct; they play no part in the name.
        int password = 111;
        for (const std::string& name : c.names)
            users.push_back({name, static_cast<std::uint16_t>(password++)});
        // A fresh TUsers per case, since LoadUsers would append to the previous case's names.
        TUsers fresh;
        WriteFileBytes(DynCompat("USR"), Bytes(users));
        fresh.LoadUsers();
        EXPECT_EQ(fresh.ProvisionalName(), c.expected);
    }
}

TEST_F(UsersTest, AddingAndDeletingMoveTheSelection)
{
    // The largest number among the names is 7, so the added user becomes New User 8.
    Load({{"New User 3", 123}, {"new user 7", 456}}, {{"Owner", 789}});
    m_users.SelectUser(0);
    // AddProvisionalUser appends the user, selects it and returns its index, 2 after the two
    // loaded users.
    const int added = m_users.AddProvisionalUser();
    EXPECT_EQ(added, 2);
    EXPECT_EQ(m_users.SelectedUser(), 2);
    EXPECT_EQ(m_users.Users()[2].name, "New User 8");
    // The added user's password is shared with no other user or manager.
    EXPECT_FALSE(m_users.CheckExists(m_users.Users()[2].password, TExclude::SelectedUser));

    m_users.SelectUser(1);
    // Deleting index 1 moves New User 8 down from 2 to 1, and the selection stays on index 1.
    m_users.DeleteSelectedUser();
    EXPECT_EQ(m_users.SelectedUser(), 1);
    EXPECT_EQ(m_users.Users()[1].name, "New User 8");
    m_users.DeleteSelectedUser();  // the last one: the selection falls back to the new last
    EXPECT_EQ(m_users.SelectedUser(), 0);
    m_users.DeleteSelectedUser();
    EXPECT_EQ(m_users.SelectedUser(), kNoUser);
    EXPECT_TRUE(m_users.Users().empty());
    // Deleting with no users and no selection is accepted and changes nothing.
    m_users.DeleteSelectedUser();
    EXPECT_TRUE(m_users.Users().empty());
}

TEST_F(UsersTest, ManagerPasswordRules)
{
    const struct {
        std::string password;
        std::string message; // empty: accepted
        // value is what ManagerPasswordValue must give, checked only for accepted inputs.
        std::uint16_t value;
    } cases[] = {
        {"0000", "Field 'new manager password' cannot consist entirely of zeroes.", 0},
        {"0", "Field 'new manager password' cannot consist entirely of zeroes.", 0},
        {"12345", "Field 'new manager password' must have a maximum of 4 digits.", 0},
        {"00001", "Field 'new manager password' must have a maximum of 4 digits.", 0},
        {"-5", "Field 'new manager password' cannot be negative.", 0},
        {"", "", 0},  // no password
        {"9999", "", 9999},
        {"0042", "", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        // CheckMPass works on the text alone: "0" and "0000" are all zeroes, more than four
        // characters fails even when the number is small ("00001"), and "-5" is negative.
        const TFormCheck check = CheckMPass(c.password);
        EXPECT_EQ(check.text, c.message);
        EXPECT_EQ(check.field, c.message.empty() ? -1 : 0);
        if (check.Accepted()) {
            // Leading zeros are dropped ("0042" gives 42), and an empty input gives 0, meaning no
            // password.
            EXPECT_EQ(ManagerPasswordValue(c.password), c.value);
        }
    }
}

TEST_F(UsersTest, RestrictedAreaPasswordIsTheFirstManagers)
{
    // Only the first manager's 1234 opens the area; Deputy's 55 does not.
    Load({}, {{"Owner", 1234}, {"Deputy", 55}});
    EXPECT_EQ(ManPassTFC(m_users, ""), (TFormCheck{0, "Please enter a value for field 'manager password'.", "Form Error"}));
    // A longer number with the right start ("12340") and a 23-digit number, beyond what a 64-bit
    // integer holds, both get the same refusal.
    for (const char* wrong : {"55", "12340", "99999999999999999999999"})
        EXPECT_EQ(ManPassTFC(m_users, wrong), (TFormCheck{0, "Invalid Manager Password", "Form Error"})) << wrong;
    EXPECT_TRUE(ManPassTFC(m_users, "1234").Accepted());
}

TEST_F(UsersTest, RestrictedAreaAsksOnlyWhenProtectedAndLocked)
{
    Load({}, {{"Owner", 1234}});
    // A protected standalone, a client with the same flag set, and a standalone left at its
    // default settings.
    TSettings server(TTerminalRole::Standalone);
    server.Record().startupPasswordProtection = true;
    TSettings client(TTerminalRole::Client);
    client.Record().startupPasswordProtection = true;
    TSettings unprotected(TTerminalRole::Standalone);

    // Config, Sum and B ask on the protected standalone; Login, Void and Serv do not, even there.
    for (TScreenCode target : {TScreenCode::Config, TScreenCode::Sum, TScreenCode::B})
        EXPECT_TRUE(RestrictedAreaAsks(m_users, server, target)) << ScreenName(target);
    for (TScreenCode target : {TScreenCode::Login, TScreenCode::Void, TScreenCode::Serv})
        EXPECT_FALSE(RestrictedAreaAsks(m_users, server, target)) << ScreenName(target);
    EXPECT_FALSE(RestrictedAreaAsks(m_users, client, TScreenCode::Config));
    EXPECT_FALSE(RestrictedAreaAsks(m_users, unprotected, TScreenCode::Config));
    // A first manager's password of 0 leaves the area open; after 1234 is restored, unlocking
    // stops the question.
    m_users.SetFirstManagerPassword(0);
    EXPECT_FALSE(RestrictedAreaAsks(m_users, server, TScreenCode::Config));
    m_users.SetFirstManagerPassword(1234);
    m_users.UnlockRestrictedArea();
    EXPECT_FALSE(RestrictedAreaAsks(m_users, server, TScreenCode::Config));
}

TEST_F(UsersTest, SignInPadFindsTheUserByThreeDigits)
{
    Load({{"Anna", 123}, {"Ben", 456}}, {{"Owner", 789}});
    std::vector<std::pair<std::string, bool>> told;
    // The hook records the user's name and signedIn flag each time it is called, at sign-in and
    // sign-out below.
    m_users.SetSignInHook([&](const TUserRecord& user) { told.emplace_back(user.name, user.signedIn); });
    TSignInEntry entry(m_users);

    // Presses each digit in turn and returns the result of the last press.
    const auto type = [&](const std::string& digits) {
        TSignInResult result;
        for (char digit : digits)
            result = entry.PressDigit(digit - '0');
        return result;
    };
    // Two digits only wait, and the display masks each typed digit with '#'.
    EXPECT_EQ(type("45").outcome, TSignInOutcome::Waiting);
    EXPECT_EQ(entry.DisplayText(), "##");
    entry.Clear();

    TSignInResult result = type("789");  // a manager's password is not a user's
    EXPECT_EQ(result.outcome, TSignInOutcome::InvalidPassword);
    EXPECT_EQ(result.message, "Invalid User Password");
    // A refused entry clears the typed text, so the next password starts fresh.
    EXPECT_EQ(entry.Text(), "");

    result = type("456");
    EXPECT_EQ(result.outcome, TSignInOutcome::SignedIn);
    // Ben, index 1, becomes current, and the hook already sees his flag set.
    EXPECT_EQ(m_users.CurrentUser(), 1);
    EXPECT_TRUE(m_users.Users()[1].signedIn);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"Ben", true}}));

    // Signed in here, or on another terminal as the network reports.
    m_users.SetSignedIn(0, true);
    // With a user signed in, both Ben's password and Anna's are refused; the message kept is from
    // the last try, 123, so it names Anna, and the hook is not called again.
    for (const char* password : {"456", "123"}) {
        result = type(password);
        EXPECT_EQ(result.outcome, TSignInOutcome::AlreadySignedIn);
        EXPECT_EQ(entry.Text(), "");
    }
    EXPECT_EQ(result.message, "User Anna Already Logged In");
    EXPECT_EQ(told.size(), 1u);

    // Signing out calls the hook with Ben's flag already cleared; LogoutUsers then clears Anna's
    // flag too.
    m_users.SignOutCurrentUser();
    EXPECT_FALSE(m_users.Users()[1].signedIn);
    EXPECT_EQ(told.back(), (std::pair<std::string, bool>{"Ben", false}));
    m_users.LogoutUsers();
    EXPECT_FALSE(m_users.Users()[0].signedIn);
}

TEST(UserActivityLogTest, WorkersAddWhileOthersRead)
{
    // Four writers add 500 entries each while one reader polls Get; entries are only ever added,
    // so a size smaller than the one before marks a fault.
    TUserActivityLog log;
    constexpr int kWriters = 4;
    constexpr int kEntries = 500;
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&log, w] {
            for (int i = 0; i < kEntries; ++i)
                log.Add("ChangeScreen(" + std::to_string(w) + ":" + std::to_string(i) + ")");
        });
    }
    threads.emplace_back([&] {
        std::size_t last = 0;
        for (int i = 0; i < 200; ++i) {
            const std::size_t size = log.Get().size();
            if (size < last)
                wrong = true;
            last = size;
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(wrong);
    const std::vector<std::string> entries = log.Get();
    // 4 * 500 = 2000 entries, so none was lost while writers added at once.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kWriters * kEntries));
    // Each writer's entries keep their order.
    std::vector<int> next(kWriters, 0);
    for (const std::string& entry : entries) {
        // "ChangeScreen(" is 13 characters, so index 13 holds the writer's digit, 0 to 3; for
        // example "ChangeScreen(2:17)" is writer 2, and next[2] must be 17 at that point.
        const int writer = entry[13] - '0';
        EXPECT_EQ(entry, "ChangeScreen(" + std::to_string(writer) + ":" + std::to_string(next[writer]++) + ")");
    }
}

} // namespace
} // namespace zentova
