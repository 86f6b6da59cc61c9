// The central database's schema as numbered migrations, applied in order once each, and the
// logins: one per shop that may add and read only its own shop's rows, and head-office logins
// that read everything. The tables are described in docs/CHAIN.md.
#pragma once

#include "chain/pg_connection.h"

#include <string>
#include <vector>

namespace zentova {

struct TChainMigration {
    int version = 0;
    std::string description;
    std::string sql;
};

// Every migration, oldest first.
const std::vector<TChainMigration>& ChainMigrations();

// Applies the migrations the database has not had yet, each in a transaction of its own, under
// a lock so that two at once apply each once. Returns the descriptions of those applied.
std::vector<std::string> MigrateChainDatabase(TPgConnection& connection);
// The newest migration applied; 0 on a database without the schema.
int ChainSchemaVersion(TPgConnection& connection);

// Whether a shop's name is one the schema takes: 1 to 40 lower-case letters, digits, '_'.
bool ValidShopId(const std::string& shopId);

// Creates (or gives a new password to) the login of a shop and registers the shop. The
// password reaches the server only as a SCRAM verifier computed here. Needs a login that may
// create roles.
void AddShopLogin(TPgConnection& connection, const std::string& shopId, const std::string& login,
                  const std::string& password);
// A head-office login: reads every shop's rows and the reports' views.
void AddHeadOfficeLogin(TPgConnection& connection, const std::string& login, const std::string& password);

} // namespace zentova
