// The migrations. Each is plain SQL run in one transaction; a migration once released is never
// changed, a change to the schema is a new migration.
#include "chain/chain_schema.h"

#include <algorithm>
#include <cctype>

namespace zentova {

namespace {

// Group roles are shared by every database of the server; creating one that another database's
// migration made meanwhile is no fault.
const char* const kRoles = R"SQL(
DO $$
BEGIN
    BEGIN
        CREATE ROLE zentova_shop NOLOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
    END;
    BEGIN
        CREATE ROLE zentova_head_office NOLOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
    END;
END
$$;
)SQL";

// The first schema holds shops and their logins, sales with their lines and stock use, damaged
// bytes and each shipper's state. chain_current_shop runs with its owner's rights and a fixed
// search_path, so the row policies can call it even though a shop login sees only its own
// chain_shop row; PUBLIC loses EXECUTE on it and only zentova_shop gets it back. sold_local is
// derived from sold_at, for example a fraction of .25 is 06:00 of that day.
const char* const kSalesSchema = R"SQL(
CREATE TABLE chain_shop (
    shop_id text PRIMARY KEY CHECK (shop_id ~ '^[a-z0-9_]{1,40}$'),
    login name NOT NULL UNIQUE,
    added_at timestamptz NOT NULL DEFAULT now()
);

-- The shop whose login is connected; null for any other login.
CREATE FUNCTION chain_current_shop() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public
    AS $$ SELECT shop_id FROM public.chain_shop WHERE login = session_user $$;
REVOKE ALL ON FUNCTION chain_current_shop() FROM PUBLIC;

-- A stored sale. sale_key is the sale's identity (a hash of its number, moment, table, user,
-- amounts and lines), so a sale shipped twice is one row.
CREATE TABLE sale (
    shop_id text NOT NULL REFERENCES chain_shop,
    sale_key bigint NOT NULL,
    number bigint NOT NULL,
    -- The shop's own clock: days since 1899-12-30, the time of day as the fraction.
    sold_at double precision NOT NULL,
    sold_local timestamp GENERATED ALWAYS AS (timestamp '1899-12-30' + sold_at * interval '1 day') STORED,
    menu_version bigint NOT NULL,
    table_index smallint NOT NULL,
    user_name text NOT NULL,
    receipt_header text NOT NULL,
    -- -1: none entered.
    gratuity double precision NOT NULL,
    tendered double precision NOT NULL,
    vat_rules bigint NOT NULL,
    rounding smallint NOT NULL,
    always_round_down boolean NOT NULL,
    payment_type text NOT NULL,
    registered_for_vat boolean NOT NULL,
    vat_name text NOT NULL,
    -- The receipt's final total and its discounts as the shop's till totals them with the
    -- sale's own menu version; null when the shop no longer has that version.
    receipt_total double precision,
    discount_total double precision,
    -- Set when the shop's sales file no longer holds the sale: it was reversed in the history
    -- and the history saved. Cleared if the sale comes back.
    removed_at timestamptz,
    -- The shipper's pass over the whole file that last saw the sale.
    scan_generation bigint NOT NULL DEFAULT 0,
    shipped_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (shop_id, sale_key)
);
CREATE INDEX sale_by_time ON sale (sold_at, shop_id);

-- The lines of a sale in order: items, extras (lines of an extras category) and the discount
-- (category 254, its value the amount or the percentage, negative).
CREATE TABLE sale_line (
    shop_id text NOT NULL,
    sale_key bigint NOT NULL,
    line_index integer NOT NULL,
    category smallint NOT NULL,
    item smallint NOT NULL,
    value double precision NOT NULL,
    PRIMARY KEY (shop_id, sale_key, line_index)
);

-- What a line took from stock: one list of numbers per material, exactly as the till recorded
-- them (the batches and the quantities taken from each).
CREATE TABLE sale_line_stock (
    shop_id text NOT NULL,
    sale_key bigint NOT NULL,
    line_index integer NOT NULL,
    material_index integer NOT NULL,
    numbers double precision[] NOT NULL,
    PRIMARY KEY (shop_id, sale_key, line_index, material_index)
);

-- Bytes of a shop's file that did not read as records. The shop kept a copy of the file and goes
-- on with what reads; the bytes come here whole, with where they lay.
CREATE TABLE damaged_record (
    shop_id text NOT NULL REFERENCES chain_shop,
    file_code text NOT NULL,
    digest bytea NOT NULL,
    byte_offset bigint NOT NULL,
    bytes bytea NOT NULL,
    removed_at timestamptz,
    scan_generation bigint NOT NULL DEFAULT 0,
    shipped_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (shop_id, file_code, digest)
);

-- What each shipper last did, written in the same transaction as its rows.
CREATE TABLE ship_state (
    shop_id text PRIMARY KEY REFERENCES chain_shop,
    file_code text NOT NULL,
    records_shipped bigint NOT NULL,
    generation bigint NOT NULL DEFAULT 0,
    last_shipped_at timestamptz NOT NULL DEFAULT now()
);
)SQL";

// Shop logins may insert into the shipped tables but may update only the listed columns, and
// neither role is granted DELETE. Head office only reads. On chain_shop, a shop login sees just
// the row whose login is its session_user, while head office sees every row.
const char* const kSalesSecurity = R"SQL(
GRANT USAGE ON SCHEMA public TO zentova_shop, zentova_head_office;
GRANT EXECUTE ON FUNCTION chain_current_shop() TO zentova_shop;
GRANT SELECT ON chain_shop TO zentova_shop, zentova_head_office;
GRANT SELECT, INSERT ON sale, sale_line, sale_line_stock, damaged_record, ship_state TO zentova_shop;
GRANT UPDATE (removed_at, scan_generation) ON sale, damaged_record TO zentova_shop;
GRANT UPDATE (records_shipped, generation, last_shipped_at, file_code) ON ship_state TO zentova_shop;
GRANT SELECT ON chain_shop, sale, sale_line, sale_line_stock, damaged_record, ship_state TO zentova_head_office;

ALTER TABLE chain_shop ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_shop ON chain_shop TO zentova_shop USING (login = session_user);
CREATE POLICY head_office ON chain_shop FOR SELECT TO zentova_head_office USING (true);
)SQL";

// Row-level security of one shipped table: a shop's login sees and writes its own rows only.
std::string ShopRowSecurity(const std::string& table)
{
    // Each table gets two policies. Shop logins may see and write only rows whose shop_id equals
    // chain_current_shop(); for any other login that is null, so no row matches. Head office may
    // select every row. The table name is pasted into the SQL text, and every call here passes a
    // fixed literal.
    return "ALTER TABLE " + table + " ENABLE ROW LEVEL SECURITY;\n"
           "CREATE POLICY own_shop ON " + table +
           " TO zentova_shop USING (shop_id = chain_current_shop()) WITH CHECK (shop_id = chain_current_shop());\n"
           "CREATE POLICY head_office ON " + table + " FOR SELECT TO zentova_head_office USING (true);\n";
}

// Roles come first, because the grants and policies after them name the roles and would fail if
// the roles did not exist yet.
std::string FirstMigration()
{
    std::string sql = std::string(kRoles) + kSalesSchema + kSalesSecurity;
    // Without row security on a table, the SELECT grant alone would let one shop read every shop's
    // rows there.
    for (const char* table : {"sale", "sale_line", "sale_line_stock", "damaged_record", "ship_state"})
        sql += ShopRowSecurity(table);
    return sql;
}

// Stock purchases and goods received, a shipper's state per file, and the views of the chain's
// reports.
const char* const kStockSchema = R"SQL(
ALTER TABLE ship_state DROP CONSTRAINT ship_state_pkey;
ALTER TABLE ship_state ADD PRIMARY KEY (shop_id, file_code);

-- A record of the stock purchase file "SPT" or the goods-received file "RCV", as stored. In a
-- stock purchase the header is the inventory item's name, gratuity its unit price and tendered
-- the quantity; in a goods-received note user_bytes holds the order's details (texts and the
-- end-message picture, byte for byte) and each line one
-- item received (value: the inventory item's index; numbers: quantity in order units, in measure
-- units, price per order unit without VAT).
CREATE TABLE stock_record (
    shop_id text NOT NULL REFERENCES chain_shop,
    file_code text NOT NULL CHECK (file_code IN ('SPT', 'RCV')),
    record_key bigint NOT NULL,
    number bigint NOT NULL,
    recorded_at double precision NOT NULL,
    recorded_local timestamp GENERATED ALWAYS AS (timestamp '1899-12-30' + recorded_at * interval '1 day') STORED,
    menu_version bigint NOT NULL,
    table_index smallint NOT NULL,
    user_bytes bytea NOT NULL,
    header text NOT NULL,
    gratuity double precision NOT NULL,
    tendered double precision NOT NULL,
    vat_rules bigint NOT NULL,
    rounding smallint NOT NULL,
    always_round_down boolean NOT NULL,
    payment_type text NOT NULL,
    registered_for_vat boolean NOT NULL,
    vat_name text NOT NULL,
    removed_at timestamptz,
    scan_generation bigint NOT NULL DEFAULT 0,
    shipped_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (shop_id, file_code, record_key)
);
CREATE INDEX stock_record_by_time ON stock_record (recorded_at, shop_id);
CREATE TABLE stock_record_line (
    shop_id text NOT NULL,
    file_code text NOT NULL,
    record_key bigint NOT NULL,
    line_index integer NOT NULL,
    category smallint NOT NULL,
    item smallint NOT NULL,
    value double precision NOT NULL,
    PRIMARY KEY (shop_id, file_code, record_key, line_index)
);
CREATE TABLE stock_record_detail (
    shop_id text NOT NULL,
    file_code text NOT NULL,
    record_key bigint NOT NULL,
    line_index integer NOT NULL,
    material_index integer NOT NULL,
    numbers double precision[] NOT NULL,
    PRIMARY KEY (shop_id, file_code, record_key, line_index, material_index)
);
GRANT SELECT, INSERT ON stock_record, stock_record_line, stock_record_detail TO zentova_shop;
GRANT UPDATE (removed_at, scan_generation) ON stock_record TO zentova_shop;
GRANT SELECT ON stock_record, stock_record_line, stock_record_detail TO zentova_head_office;

-- The sales the shops' files hold, by shop and day of the shop's clock.
CREATE VIEW chain_sale WITH (security_invoker = true) AS
    SELECT shop_id, sale_key, number, sold_at, sold_local, sold_local::date AS sold_on, menu_version,
           user_name, payment_type, gratuity, receipt_total, discount_total
    FROM sale WHERE removed_at IS NULL;
-- Takings per shop, day and payment type (names as first met that day), gratuities and
-- discounts: the cash-up of whole days.
CREATE VIEW chain_cash_up_daily WITH (security_invoker = true) AS
    WITH e AS (
        SELECT shop_id, sold_on, number, 0 AS position,
               CASE WHEN payment_type = '' THEN 'Unknown' ELSE payment_type END AS name,
               receipt_total - discount_total AS amount
        FROM chain_sale WHERE receipt_total IS NOT NULL
        UNION ALL SELECT shop_id, sold_on, number, 1, 'Gratuity', greatest(gratuity, 0) FROM chain_sale
                  WHERE receipt_total IS NOT NULL
        UNION ALL SELECT shop_id, sold_on, number, 2, 'Discounts', discount_total FROM chain_sale
                  WHERE receipt_total IS NOT NULL)
    SELECT shop_id, sold_on, (array_agg(name ORDER BY number, position))[1] AS payment_type,
           round(sum(amount::text::numeric), 2) AS total
    FROM e GROUP BY shop_id, sold_on, lower(name);
-- The stock purchases the shops' files hold: item, unit price, quantity and value.
CREATE VIEW chain_stock_purchase WITH (security_invoker = true) AS
    SELECT shop_id, record_key, recorded_at, recorded_local, recorded_local::date AS recorded_on,
           header AS item_name, gratuity AS unit_price, tendered AS quantity,
           round((gratuity * tendered)::numeric, 4) AS value
    FROM stock_record WHERE file_code = 'SPT' AND removed_at IS NULL;
GRANT SELECT ON chain_sale, chain_cash_up_daily, chain_stock_purchase TO zentova_shop, zentova_head_office;
)SQL";

// ship_state's key changes from the shop alone to shop and file. The views are security_invoker,
// so a shop login reading them still passes the policies of sale and stock_record and sees only
// its own rows. The three new stock tables get the same shop and head office policies as the first
// migration's tables.
std::string SecondMigration()
{
    std::string sql = kStockSchema;
    for (const char* table : {"stock_record", "stock_record_line", "stock_record_detail"})
        sql += ShopRowSecurity(table);
    return sql;
}

// IF NOT EXISTS lets every round create the table before its version lookup, so the lookup also
// works on a fresh database.
const char* const kMigrationTable = R"SQL(
CREATE TABLE IF NOT EXISTS chain_migration (
    version integer PRIMARY KEY,
    description text NOT NULL,
    applied_at timestamptz NOT NULL DEFAULT now()
)
)SQL";

// Any number will do, as long as every shipper uses the same: the lock of a migration run.
constexpr const char* kMigrationLock = "5300001";

} // namespace

// MigrateChainDatabase applies the migrations in this order, and ChainSchemaVersion reports the
// highest version recorded. Versions therefore rise along the list, and a new migration goes at
// its end with the next number.
const std::vector<TChainMigration>& ChainMigrations()
{
    // Built on the first call; the migration SQL texts are assembled at that moment.
    static const std::vector<TChainMigration> migrations = {
        {1, "Shops, sales with their lines and stock, damaged records, logins", FirstMigration()},
        {2, "Stock purchases and goods received, the reports' views", SecondMigration()},
    };
    return migrations;
}

// Returns 0 for a database without the migration table; otherwise it returns the highest recorded
// version, which is also 0 while the table is empty.
int ChainSchemaVersion(TPgConnection& connection)
{
    // to_regclass gives null instead of an error when the table is missing, and the boolean comes
    // back as the text "t" or "f".
    const TPgResult exists = connection.Exec("SELECT to_regclass('public.chain_migration') IS NOT NULL");
    if (exists.Text(0, 0) != "t")
        return 0;
    // max is null over an empty table; coalesce turns that into 0.
    return static_cast<int>(connection.Exec("SELECT coalesce(max(version), 0) FROM chain_migration").Integer(0, 0));
}

// Returns the descriptions of the migrations this call applied, in order; an empty list means
// every version was already recorded. A throw from Exec leaves the loop before Commit, so that
// migration is neither recorded nor listed.
std::vector<std::string> MigrateChainDatabase(TPgConnection& connection)
{
    std::vector<std::string> applied;
    for (const TChainMigration& migration : ChainMigrations()) {
        // The lock, the version check, the migration's SQL and the row recording it all go into
        // one transaction and are committed together.
        TPgTransaction transaction(connection);
        // The transaction-scoped advisory lock is held until this transaction ends. Two shippers
        // migrating at once therefore take turns, and the second one then finds the version the
        // first one recorded.
        connection.Exec(std::string("SELECT pg_advisory_xact_lock(") + kMigrationLock + ")");
        connection.Exec(kMigrationTable);
        const TPgResult done = connection.Exec("SELECT 1 FROM chain_migration WHERE version = $1",
                                               {std::to_string(migration.version)});
        // A version that is already recorded is skipped and not reported.
        if (done.Rows() > 0)
            continue;
        connection.Exec(migration.sql);
        // The version is recorded only after its SQL ran without throwing.
        connection.Exec("INSERT INTO chain_migration (version, description) VALUES ($1, $2)",
                        {std::to_string(migration.version), migration.description});
        transaction.Commit();
        // Added after Commit, so the list names committed migrations only.
        applied.push_back(migration.description);
    }
    return applied;
}

// Applies the same rule as the CHECK on chain_shop.shop_id, but before anything reaches the
// database. For example, "shop_1" passes, "Shop-1" fails on 'S' and '-', and a name of 41
// characters fails on its length.
bool ValidShopId(const std::string& shopId)
{
    // Bytes are compared one by one, so any byte outside ASCII fails.
    return !shopId.empty() && shopId.size() <= 40 && std::all_of(shopId.begin(), shopId.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

namespace {

// Creates the login, or sets its password when it exists; inside the caller's transaction. The
// names go through format's %I and the verifier through %L, handed over as settings of the
// transaction: nothing the caller passes becomes SQL.
void SetLogin(TPgConnection& connection, const std::string& login, const std::string& password,
              const std::string& group)
{
    // With true as the third argument, set_config makes each setting local to the transaction.
    // Called outside one, each Exec would be its own transaction and the settings would be gone
    // before the DO block reads them. The password leaves only as what EncryptPassword returns for
    // that login.
    connection.Exec("SELECT set_config('zentova.login', $1, true), set_config('zentova.verifier', $2, true), "
                    "set_config('zentova.group', $3, true)",
                    {login, connection.EncryptPassword(password, login), group});
    // A DO block takes no parameters, so it reads the values back with current_setting. An
    // existing role gets ALTER, which sets LOGIN and the new password; otherwise the role is
    // created. Either way the group is granted to it.
    connection.Exec(R"SQL(
DO $$
DECLARE
    login_name text := current_setting('zentova.login');
    verifier text := current_setting('zentova.verifier');
    group_name text := current_setting('zentova.group');
BEGIN
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login_name) THEN
        EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', login_name, verifier);
    ELSE
        EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', login_name, verifier);
    END IF;
    EXECUTE format('GRANT %I TO %I', group_name, login_name);
END
$$)SQL");
}

} // namespace

// Creates or updates the login in the shop group and binds it to the shop, all in one transaction.
// Adding an existing shop id again points the shop at the new login; the old login keeps its role
// and group. A login already bound to another shop breaks the UNIQUE constraint on login.
void AddShopLogin(TPgConnection& connection, const std::string& shopId, const std::string& login,
                  const std::string& password)
{
    // The id is checked before the transaction opens, so nothing is sent to the database for a bad
    // id.
    if (!ValidShopId(shopId))
        throw EChainError("A shop's name is 1 to 40 small letters, digits or '_': \"" + shopId + "\" is not.");
    TPgTransaction transaction(connection);
    SetLogin(connection, login, password, "zentova_shop");
    connection.Exec("INSERT INTO chain_shop (shop_id, login) VALUES ($1, $2) "
                    "ON CONFLICT (shop_id) DO UPDATE SET login = EXCLUDED.login",
                    {shopId, login});
    transaction.Commit();
}

// Only the head office group is granted, and no chain_shop row is made, so chain_current_shop
// returns null for this login.
void AddHeadOfficeLogin(TPgConnection& connection, const std::string& login, const std::string& password)
{
    TPgTransaction transaction(connection);
    SetLogin(connection, login, password, "zentova_head_office");
    transaction.Commit();
}

} // namespace zentova
