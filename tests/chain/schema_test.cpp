// The central schema: migrations applied once, and what each kind of login may do.
#include "chain_database.h"

#include "chain/chain_schema.h"

namespace zentova::testing {
namespace {

// The constructor has already migrated, so a second run must return no applied migrations and
// leave exactly one chain_migration row per known migration.
TEST(ChainSchema, MigratingAgainAppliesNothingAndKeepsTheVersion)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    EXPECT_EQ(ChainSchemaVersion(database.Admin()), ChainMigrations().back().version);
    EXPECT_TRUE(MigrateChainDatabase(database.Admin()).empty());
    EXPECT_EQ(database.Count("SELECT count(*) FROM chain_migration"),
              static_cast<std::int64_t>(ChainMigrations().size()));
}

// Each shop inserts one sale through its own login, then every case in the refused list must throw
// EChainError through north's login.
TEST(ChainSchema, AShopsLoginReachesOnlyItsOwnRows)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TPgConnection north(database.ShopSettings("north"));
    TPgConnection south(database.ShopSettings("south"));
    const auto insertSale = [](TPgConnection& connection, const std::string& shop, const std::string& key) {
        connection.Exec("INSERT INTO sale (shop_id, sale_key, number, sold_at, menu_version, table_index, user_name, "
                        "receipt_header, gratuity, tendered, vat_rules, rounding, always_round_down, payment_type, "
                        "registered_for_vat, vat_name) VALUES ($1, $2, 1, 46000.5, 1, 0, 'Anna', '', -1, -1, 0, 0, "
                        "false, 'Cash', true, 'Vat')",
                        {shop, key});
    };
    insertSale(north, "north", "1");
    insertSale(south, "south", "2");

    struct TCase {
        const char* what;
        std::function<void()> statement;
    };
    const TCase refused[] = {
        {"adding a row of another shop", [&] { insertSale(north, "south", "3"); }},
        {"adding a line of another shop",
         [&] { north.Exec("INSERT INTO sale_line VALUES ('south', 2, 0, 0, 0, 0)"); }},
        {"changing a column other than the removal mark",
         [&] { north.Exec("UPDATE sale SET payment_type = 'Card' WHERE shop_id = 'north'"); }},
        {"deleting its own rows", [&] { north.Exec("DELETE FROM sale WHERE shop_id = 'north'"); }},
        {"registering a shop", [&] { north.Exec("INSERT INTO chain_shop VALUES ('east', 'x')"); }},
        {"adding a stock purchase of another shop",
         [&] {
             north.Exec("INSERT INTO stock_record (shop_id, file_code, record_key, number, recorded_at, menu_version, "
                        "table_index, user_bytes, header, gratuity, tendered, vat_rules, rounding, always_round_down, "
                        "payment_type, registered_for_vat, vat_name) VALUES ('south', 'SPT', 1, 1, 46000, 0, 0, '', "
                        "'Flour', 1, 1, 0, 0, false, '', true, 'Vat')");
         }},
    };
    // Every statement is run even after an earlier one throws, so each refusal is reported on its
    // own.
    for (const TCase& attempt : refused)
        EXPECT_THROW(attempt.statement(), EChainError) << attempt.what;

    // Another shop's rows are not there for it: not read, not changed.
    EXPECT_EQ(north.Exec("SELECT count(*) FROM sale").Integer(0, 0), 1);
    // Both sales exist, yet north counts only its own. South's rows are invisible to north rather
    // than refused, so the update below succeeds but touches nothing.
    EXPECT_EQ(north.Exec("SELECT count(*) FROM sale WHERE shop_id = 'south'").Integer(0, 0), 0);
    EXPECT_EQ(north.Exec("UPDATE sale SET removed_at = now() WHERE shop_id = 'south'").Affected(), 0);
    // The admin count confirms that no removal mark reached south's row.
    EXPECT_EQ(database.Count("SELECT count(*) FROM sale WHERE removed_at IS NOT NULL"), 0);
    // Only north's chain_shop row is visible, although ShopSettings registered both shops.
    EXPECT_EQ(north.Exec("SELECT shop_id FROM chain_shop").Rows(), 1);

    // The head office reads every shop and writes nothing.
    TPgConnection office(database.HeadOfficeSettings());
    // The head office sees both sales and both shops registered by the two ShopSettings calls.
    EXPECT_EQ(office.Exec("SELECT count(*) FROM sale").Integer(0, 0), 2);
    EXPECT_EQ(office.Exec("SELECT count(*) FROM chain_shop").Integer(0, 0), 2);
    EXPECT_THROW(insertSale(office, "north", "4"), EChainError);
}

// Calling AddShopLogin again for an existing login sets a new password. The old settings then fail
// to connect and the new password succeeds.
TEST(ChainSchema, ALoginsPasswordIsCheckedAndANewOneReplacesIt)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    auto settings = database.ShopSettings("north");
    EXPECT_NO_THROW(TPgConnection{settings});
    auto wrong = settings;
    wrong["password"] = "not-it";
    EXPECT_THROW(TPgConnection{wrong}, EChainError);

    AddShopLogin(database.Admin(), "north", settings["user"], "a-new-one");
    EXPECT_THROW(TPgConnection{settings}, EChainError);
    settings["password"] = "a-new-one";
    EXPECT_NO_THROW(TPgConnection{settings});
}

// The refused names are: empty, uppercase, one with a space, one with quotes and SQL, and one of
// 41 characters. The final count shows that none was registered even partly.
TEST(ChainSchema, AShopNameThatIsNotPlainIsRefused)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    for (const char* name : {"", "North", "a b", "x'); DROP TABLE sale; --", "a2345678901234567890123456789012345678901"})
        EXPECT_THROW(AddShopLogin(database.Admin(), name, database.Name() + "_odd", "pw"), EChainError) << name;
    EXPECT_EQ(database.Count("SELECT count(*) FROM chain_shop"), 0);
}

} // namespace
} // namespace zentova::testing
