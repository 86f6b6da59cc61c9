// Users and managers: their files, passwords, names, sign-in and the restricted-area unlock.
#include "store/users.h"

#include "common/exception.h"
#include "common/text_utils.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/record_io.h"

#include <algorithm>
#include <memory>

namespace zentova {

namespace {

constexpr const char* kManagersFile = "MSR";
constexpr const char* kProvisionalPrefix = "NEW USER ";

// USR and MSR: name (string/1) and password (word), record after record to the end of the file.
TUserList ReadPeople(const std::string& path)
{
    TUserList people;
    TFileChannel file;
    // A missing file is no error: the empty list goes back unreported.
    if (!file.OpenReadIfExists(path))
        return people;
    // The program never saves a list of no one as a file (it removes the file): a file of no
    // bytes lost what it held.
    if (file.FileSize() == 0) {
        file.Close();
        ReportDamagedFile(path, 0, "The file is empty, so nobody in it can sign in until they are entered again.");
        return people;
    }
    std::uint64_t recordStart = 0;
    try {
        while (!file.Eof()) {
            // Kept for each record so that the damage report points at the start of the record
            // that failed, not where reading stopped.
            recordStart = file.Position();
            TUserRecord person;
            person.name = blockreadstr(file, kString1);
            person.password = blockreadword(file);
            people.push_back(std::move(person));
        }
    } catch (const EInOutError&) {
        // A record that runs past the end: the records before it stand.
        file.Close();
        ReportDamagedFile(path, recordStart,
                          "The " + std::to_string(people.size()) + " people read before that point are used.");
    }
    file.Close();
    return people;
}

void WritePeople(const std::string& path, const TUserList& people)
{
    // Removing rather than writing zero bytes is what lets ReadPeople treat a zero-byte file as
    // damage.
    if (people.empty()) {
        RemoveDataFile(path);
        return;
    }
    TFileChannel file;
    file.OpenRewrite(path);
    for (const TUserRecord& person : people) {
        blockwritestr(file, person.name, kString1);
        blockwriteword(file, person.password);
    }
    file.Close();
}

// The n of a name that reads "NEW USER " + n in capitals; -1 when it does not.
std::int64_t ProvisionalNumber(const std::string& name)
{
    const std::string prefix = kProvisionalPrefix;
    const std::string upper = UpperCase(name);
    // E.g. 'new user 12' upper-cases to 'NEW USER 12' and gives 12; 'NEW USER ' with nothing after
    // it, or the default manager name 'New User', is no longer than the prefix and gives -1.
    if (upper.size() <= prefix.size() || upper.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::string digits = upper.substr(prefix.size());
    // More digits than fit are not a number we can count on from.
    if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), IsNumeric))
        return -1;
    // Eighteen digits stay below the 19-digit int64 limit, so std::stoll gets a value in range.
    return std::stoll(digits);
}

TUsers::TDigitSource RandomDigits()
{
    // The engine sits behind a shared pointer so the non-mutable lambda can advance it and every
    // copy of the returned function draws from one sequence, seeded once from std::random_device.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_int_distribution<int>(1, 8)(*engine); };
}

} // namespace

// Starts with one manager so that front() in FirstManagerPassword and the first-manager setters
// has a record before LoadMUsers runs; LoadMUsers also never leaves the list empty.
TUsers::TUsers() : m_managers{TUserRecord{kDefaultManagerName, 0}}, m_digitSource(RandomDigits()) {}

void TUsers::LoadUsers(const std::string& code)
{
    const TUserList loaded = ReadPeople(DynCompat(code));
    // Appends rather than replaces, so a reload needs ClearUsers first or the same people appear
    // twice.
    m_users.insert(m_users.end(), loaded.begin(), loaded.end());
    // Flags of users already in the list are cleared too, not only those just read.
    for (TUserRecord& user : m_users)
        user.signedIn = false;
    m_currentUser = kNoUser;
    if (!ValidUser(m_selectedUser))
        m_selectedUser = kNoUser;
}

void TUsers::SaveUsers(const std::string& code) const
{
    WritePeople(DynCompat(code), m_users);
}

void TUsers::ClearUsers()
{
    m_users.clear();
    m_selectedUser = kNoUser;
    m_currentUser = kNoUser;
}

void TUsers::LoadMUsers()
{
    TUserList loaded = ReadPeople(DynCompat(kManagersFile));
    if (loaded.empty())
        loaded.push_back(TUserRecord{kDefaultManagerName, 0});
    m_managers = std::move(loaded);
    m_selectedManager = 0;
}

void TUsers::SaveMUsers() const
{
    WritePeople(DynCompat(kManagersFile), m_managers);
}

void TUsers::LogoutUsers()
{
    for (TUserRecord& user : m_users)
        user.signedIn = false;
}

void TUsers::SelectUser(int index)
{
    m_selectedUser = ValidUser(index) ? index : kNoUser;
}

bool TUsers::CheckExists(int password, TExclude exclude) const
{
    // Example: the selected user has 123; with SelectedUser, 123 stays free for them unless
    // another user or any manager holds it; with None it is taken.
    for (int i = 0; i < static_cast<int>(m_users.size()); ++i) {
        if (exclude == TExclude::SelectedUser && i == m_selectedUser)
            continue;
        if (m_users[i].password == password)
            return true;
    }
    return std::any_of(m_managers.begin(), m_managers.end(),
                       [password](const TUserRecord& manager) { return manager.password == password; });
}

int TUsers::Generate() const
{
    // Drawing again until a password is free would never end once all 512 are taken.
    if (!AnyGeneratedPasswordFree())
        return 0;
    for (;;) {
        // Three draws of 1..8 give 111..888 with no digit 0 or 9, 512 values, the same set
        // AnyGeneratedPasswordFree walks, so this loop ends once that scan has found a free one.
        const int password = m_digitSource() * 100 + m_digitSource() * 10 + m_digitSource();
        if (!CheckExists(password, TExclude::None))
            return password;
    }
}

bool TUsers::AnyGeneratedPasswordFree() const
{
    // Walks the 512 combinations with CheckExists, each a full pass over users and managers, and
    // stops at the first free one.
    for (int d1 = 1; d1 <= 8; ++d1) {
        for (int d2 = 1; d2 <= 8; ++d2) {
            for (int d3 = 1; d3 <= 8; ++d3) {
                if (!CheckExists(d1 * 100 + d2 * 10 + d3, TExclude::None))
                    return true;
            }
        }
    }
    return false;
}

bool TUsers::NameExists(const std::string& name, int except) const
{
    const std::string upper = UpperCase(name);
    for (int i = 0; i < static_cast<int>(m_users.size()); ++i) {
        if (i != except && UpperCase(m_users[i].name) == upper)
            return true;
    }
    return std::any_of(m_managers.begin(), m_managers.end(),
                       [&upper](const TUserRecord& manager) { return UpperCase(manager.name) == upper; });
}

std::string TUsers::ProvisionalName() const
{
    // Starting at 0 drops the -1 of names that don't match; with 'New User 3' and 'new user 10'
    // present the result is 'New User 11'. Managers' names are not counted.
    std::int64_t largest = 0;
    for (const TUserRecord& user : m_users)
        largest = std::max(largest, ProvisionalNumber(user.name));
    return "New User " + std::to_string(largest + 1);
}

int TUsers::AddProvisionalUser()
{
    TUserRecord user;
    user.name = ProvisionalName();
    // When every generated password is taken, Generate gives 0 and the new user is stored with
    // password 0.
    user.password = static_cast<std::uint16_t>(Generate());
    m_users.push_back(std::move(user));
    m_selectedUser = static_cast<int>(m_users.size()) - 1;
    return m_selectedUser;
}

void TUsers::SetSelectedName(const std::string& name)
{
    if (ValidUser(m_selectedUser))
        m_users[m_selectedUser].name = name;
}

void TUsers::SetSelectedPassword(std::uint16_t password)
{
    if (ValidUser(m_selectedUser))
        m_users[m_selectedUser].password = password;
}

void TUsers::DeleteSelectedUser()
{
    if (!ValidUser(m_selectedUser))
        return;
    // Example: users 0..2, current 2, selected 1: the erase moves the current user to 1. Deleting
    // the only user sets the selection to size-1, which is kNoUser.
    m_users.erase(m_users.begin() + m_selectedUser);
    // The current user keeps pointing at the same person.
    if (m_currentUser == m_selectedUser)
        m_currentUser = kNoUser;
    else if (m_currentUser > m_selectedUser)
        --m_currentUser;
    if (m_selectedUser >= static_cast<int>(m_users.size()))
        m_selectedUser = static_cast<int>(m_users.size()) - 1;
}

int TUsers::FindUserByPassword(int password) const
{
    for (int i = 0; i < static_cast<int>(m_users.size()); ++i) {
        if (m_users[i].password == password)
            return i;
    }
    return kNoUser;
}

int TUsers::FindManagerByPassword(int password) const
{
    for (int i = 0; i < static_cast<int>(m_managers.size()); ++i) {
        if (m_managers[i].password == password)
            return i;
    }
    return kNoUser;
}

void TUsers::SignIn(int index)
{
    if (!ValidUser(index))
        return;
    m_currentUser = index;
    m_users[index].signedIn = true;
    if (m_signInHook)
        m_signInHook(m_users[index]);
}

void TUsers::SignOutCurrentUser()
{
    if (!ValidUser(m_currentUser))
        return;
    // m_currentUser still points at this user; the hook sees the record with signedIn false.
    m_users[m_currentUser].signedIn = false;
    if (m_signInHook)
        m_signInHook(m_users[m_currentUser]);
}

void TUsers::SetSignedIn(int index, bool signedIn)
{
    if (ValidUser(index))
        m_users[index].signedIn = signedIn;
}

void TUsers::SetLastSeen(int index, TDateTime when)
{
    if (ValidUser(index))
        m_users[index].lastSeen = when;
}

void TUsers::SetFirstManagerPassword(std::uint16_t password)
{
    m_managers.front().password = password;
}

void TUsers::SetFirstManagerName(const std::string& name)
{
    m_managers.front().name = name;
}

bool TUsers::ManagerPromptNeeded() const
{
    // One manager with password 0 gives false; a second manager, or any password on the first,
    // gives true.
    return !(m_managers.size() == 1 && m_managers.front().password == 0);
}

} // namespace zentova
