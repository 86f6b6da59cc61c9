// The test databases and shops.
#include "chain_database.h"

#include "chain/chain_schema.h"
#include "sales/transaction_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

namespace zentova::testing {

namespace {

// An unset variable reads as the empty string, which is what Available tests for the host.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Builds "zt_" plus ten characters drawn from lowercase letters and digits, seeded from the random
// device, so tests sharing one server are unlikely to pick the same database. The fixed alphabet
// also lets the name be spliced unquoted into CREATE DATABASE and into login names.
std::string RandomName()
{
    std::random_device device;
    std::mt19937_64 random(device());
    const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "zt_";
    for (int i = 0; i < 10; ++i)
        name += letters[random() % 36];
    return name;
}

// Each connection takes host, port and user from the environment and differs only in the database
// it opens.
std::map<std::string, std::string> ServerSettings(const std::string& database)
{
    return {{"host", Env("ZENTOVA_PG_HOST")},
            {"port", Env("ZENTOVA_PG_PORT")},
            {"user", Env("ZENTOVA_PG_USER")},
            {"dbname", database},
            {"application_name", "zentova-test"}};
}

} // namespace

// Only the host variable is checked; no connection is tried here, so a configured but unreachable
// server fails in the constructor instead of skipping.
bool TChainDatabase::Available(std::string* reason)
{
    if (Env("ZENTOVA_PG_HOST").empty()) {
        *reason = "No PostgreSQL server for the central-database tests: scripts/test starts one "
                  "(scripts/lib/postgres.sh).";
        return false;
    }
    return true;
}

// The new database is created from the server's "postgres" database, because a database cannot be
// connected to before it exists. The admin connection then migrates it, so every test starts at
// the newest schema version.
TChainDatabase::TChainDatabase() : m_name(RandomName())
{
    TPgConnection server(ServerSettings("postgres"));
    server.Exec("CREATE DATABASE " + m_name);
    m_admin = std::make_unique<TPgConnection>(AdminSettings());
    MigrateChainDatabase(*m_admin);
}

// The test's own admin connection is closed first, and the roles are dropped only after the
// database, since PostgreSQL refuses to drop a role that still holds privileges in an existing
// database. Errors are swallowed because a destructor must not throw.
TChainDatabase::~TChainDatabase()
{
    try {
        m_admin.reset();
        TPgConnection server(ServerSettings("postgres"));
        server.Exec("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        for (const std::string& login : m_logins)
            server.Exec("DROP ROLE IF EXISTS " + login);
    } catch (const Exception&) {
        // The scratch cluster goes with the run.
    }
}

std::map<std::string, std::string> TChainDatabase::AdminSettings() const
{
    return ServerSettings(m_name);
}

// The login is the database name plus the shop id, so logins from concurrent test databases do not
// clash among the server's cluster-wide roles. It is created only on the first call and remembered
// for the destructor. Because the password is derived from the login, repeated calls return the
// same settings.
std::map<std::string, std::string> TChainDatabase::ShopSettings(const std::string& shopId)
{
    const std::string login = m_name + "_" + shopId;
    const std::string password = "pw-" + login;
    if (std::find(m_logins.begin(), m_logins.end(), login) == m_logins.end()) {
        AddShopLogin(*m_admin, shopId, login, password);
        m_logins.push_back(login);
    }
    auto settings = ServerSettings(m_name);
    settings["user"] = login;
    settings["password"] = password;
    settings.erase("application_name");
    return settings;
}

// This is the head office's counterpart to ShopSettings. Unlike a shop's settings, it keeps
// application_name.
std::map<std::string, std::string> TChainDatabase::HeadOfficeSettings()
{
    const std::string login = m_name + "_office";
    const std::string password = "pw-" + login;
    if (std::find(m_logins.begin(), m_logins.end(), login) == m_logins.end()) {
        AddHeadOfficeLogin(*m_admin, login, password);
        m_logins.push_back(login);
    }
    auto settings = ServerSettings(m_name);
    settings["user"] = login;
    settings["password"] = password;
    return settings;
}

// This returns the first column of the first row, so the SQL must be a single-value query such as
// a count.
std::int64_t TChainDatabase::Count(const std::string& sql)
{
    return m_admin->Exec(sql).Integer(0, 0);
}

// Worked example: index 13 falls 3 days after the base and 13 minutes in, with menu version 2. It
// gets two lines and payments[3], the empty type, and no discount because 13 % 7 is not 0. Lines
// per sale are 1 + index % 4, plus one discount when index % 7 == 0; the restart test counts sale
// lines with this same formula.
transrec SampleSale(std::uint32_t index)
{
    static const char* const payments[] = {"Cash", "Card", "cash", "", "Voucher"};
    transrec sale;
    sale.number = index;
    // Spread over ten days, minutes apart.
    sale.dateTime = 46000 + (index % 10) + (index % 600) / 1440.0;
    sale.menuVersion = 1 + index % 2;
    sale.table = static_cast<std::uint8_t>(index % 40);
    sale.user = index % 3 == 0 ? "Anna" : "Ben\tTab";
    sale.receiptHeader = "The Harbour\\Kitchen";
    sale.gratuity = index % 4 == 0 ? 1.5 : kNotEntered;
    sale.tendered = 20;
    sale.paymentType = payments[index % 5];
    sale.SetVatRules(0x80000000u | 0x40000000u | 200000u);
    for (std::uint8_t line = 0; line < 1 + index % 4; ++line) {
        tordlistitem item;
        item.category = line % 2;
        item.item = static_cast<std::uint8_t>(index % 5);
        // One material per line: the batch's index and the quantity taken from it.
        item.details = {{static_cast<double>(line), 0.25 * (1 + index % 3)}};
        sale.order.lines.push_back(item);
    }
    if (index % 7 == 0) {
        tordlistitem discount;
        discount.category = 254;
        discount.item = 0;
        discount.value = -10;
        sale.order.lines.push_back(discount);
    }
    return sale;
}

// Batches of 50 and a one-second poll keep shipping passes small and frequent. ERA and ERB are
// created empty before any sales are written.
TShopFolder::TShopFolder(TChainDatabase& database, const std::string& shopId)
{
    m_settings.shopId = shopId;
    m_settings.dataFolder = DataFolder();
    m_settings.stateFolder = m_state.Path();
    m_settings.connection = database.ShopSettings(shopId);
    m_settings.batchSize = 50;
    m_settings.pollSeconds = 1;
    Touch(Path("ERA"));
    Touch(Path("ERB"));
}

// This keeps everything up to and including the last slash of the DAT file's path, so the folder
// ends in '/'.
std::string TShopFolder::DataFolder() const
{
    const std::string path = Path("DAT");
    return path.substr(0, path.rfind('/') + 1);
}

// The counter handed to the writer is the highest index seen so far, so it never decreases across
// calls.
void TShopFolder::AddSales(std::uint32_t from, std::uint32_t to)
{
    Use();
    for (std::uint32_t index = from; index < to; ++index) {
        m_counter = std::max(m_counter, index);
        AddTransDirect(SampleSale(index), "DAT", m_counter);
    }
}

// The connection keys are written with a "central." prefix, the form ParseShipSettings reads. The
// mode is set to 0600 because ReadShipSettings refuses a file that anyone but its owner can read.
std::string TShopFolder::WriteSettingsFile() const
{
    const std::string path = m_state.Path() + "ship.conf";
    std::ofstream out(path);
    out << "# written by the test\nshop = " << m_settings.shopId << "\ndata_folder = " << m_settings.dataFolder
        << "\nstate_folder = " << m_settings.stateFolder << "\nbatch = " << m_settings.batchSize << "\n";
    for (const auto& [key, value] : m_settings.connection)
        out << "central." << key << " = " << value << "\n";
    out.close();
    ::chmod(path.c_str(), 0600);
    return path;
}

} // namespace zentova::testing
