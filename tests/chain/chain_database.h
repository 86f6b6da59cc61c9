// A fresh central database for one test on the scratch server that scripts/test starts (found
// through ZENTOVA_PG_HOST / ZENTOVA_PG_PORT / ZENTOVA_PG_USER), with the schema, shop logins, and a
// shop's data folder with sales written as the till writes them. Without a server the tests skip.
#pragma once

#include "../store/scratch_folder.h"
#include "store/data_store.h"
#include "chain/pg_connection.h"
#include "chain/ship_settings.h"
#include "sales/transaction.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentova::testing {

class TChainDatabase {
public:
    // False (with the reason) when no scratch server is there.
    static bool Available(std::string* reason);

    TChainDatabase();
    ~TChainDatabase();
    TChainDatabase(const TChainDatabase&) = delete;
    TChainDatabase& operator=(const TChainDatabase&) = delete;

    const std::string& Name() const { return m_name; }
    // As the server's superuser, in this database.
    std::map<std::string, std::string> AdminSettings() const;
    TPgConnection& Admin() { return *m_admin; }
    // A shop's login (made once per test) and its connection settings.
    std::map<std::string, std::string> ShopSettings(const std::string& shopId);
    std::map<std::string, std::string> HeadOfficeSettings();

    std::int64_t Count(const std::string& sql);

private:
    std::string m_name;
    std::unique_ptr<TPgConnection> m_admin;
    std::vector<std::string> m_logins;
};

// The sales a test writes: numbered from 1, over several days, with lines (items, extras,
// a discount now and then), stock details and several payment types.
transrec SampleSale(std::uint32_t index);

// A shop: its data folder (written through the program's own writers), a state folder for its
// shipper, and the settings that ship it to `database`.
class TShopFolder {
public:
    TShopFolder(TChainDatabase& database, const std::string& shopId);

    // Appends sales index from..to-1 as the till does.
    void AddSales(std::uint32_t from, std::uint32_t to);
    // Makes this shop's folder the program's data folder (for the program's own writers).
    void Use() { TDataStore::SetCurrent(&m_store); }
    std::string Path(const std::string& code) const { return m_store.DynCompat(code); }
    std::string DataFolder() const;
    const TShipSettings& Settings() const { return m_settings; }
    TShipSettings& Settings() { return m_settings; }
    // Writes the settings as a file readable by its owner alone, for the program.
    std::string WriteSettingsFile() const;

private:
    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
    TScratchFolder m_state;
    TShipSettings m_settings;
    std::uint32_t m_counter = 0;
};

#define ZENTOVA_NEED_CHAIN_DATABASE()                                                  \
    do {                                                                               \
        std::string reason;                                                            \
        if (!::zentova::testing::TChainDatabase::Available(&reason))                   \
            GTEST_SKIP() << reason;                                                    \
    } while (false)

} // namespace zentova::testing
