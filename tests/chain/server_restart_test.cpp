// The central server stopped and started again while a shop ships: a cluster of the test's own
// (made like the scratch cluster of scripts/test), so that no other test loses its server.
#include "chain_database.h"

#include "chain/chain_schema.h"
#include "chain/ship_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace zentova::testing {
namespace {

// A PostgreSQL cluster in a scratch folder, run as the postgres login on a socket of its own.
class TPrivateCluster {
public:
    // False (with the reason) when this machine cannot make one.
    bool Make(std::string* reason)
    {
        // Root is required because every cluster command runs as the postgres login through
        // runuser.
        const char* bin = std::getenv("ZENTOVA_PG_BIN");
        if (bin == nullptr || ::geteuid() != 0) {
            *reason = "A cluster of the test's own needs ZENTOVA_PG_BIN (scripts/test) and root to run as postgres.";
            return false;
        }
        m_bin = bin;
        m_folder = m_scratch.Path();
        ::chmod(m_folder.c_str(), 0755);
        if (Run("chown postgres: " + m_folder) != 0 ||
            Run(AsPostgres(m_bin + "/initdb -D " + m_folder + "data -U postgres --auth=trust -E UTF8 --locale=C.UTF-8")) != 0) {
            *reason = "initdb failed";
            return false;
        }
        // TCP listening is turned off, and the socket is placed in the folder. Settings therefore
        // names the folder as host, which libpq treats as a Unix-socket directory, and 5432 only
        // names the socket file.
        std::ofstream(m_folder + "data/postgresql.conf", std::ios::app)
            << "listen_addresses = ''\nunix_socket_directories = '" << m_folder << "'\nfsync = off\n";
        return Start();
    }
    // m_bin is set only once Make gets past its checks, so a skipped test stops nothing.
    ~TPrivateCluster()
    {
        if (!m_bin.empty())
            Stop();
    }

    bool Start()
    {
        // -w -t 60 makes pg_ctl wait up to 60 seconds for the server to accept connections.
        return Run(AsPostgres(m_bin + "/pg_ctl -D " + m_folder + "data -l " + m_folder + "log -w -t 60 start")) == 0;
    }
    // A fast stop disconnects open sessions, which is how the running shipper meets each outage.
    bool Stop() { return Run(AsPostgres(m_bin + "/pg_ctl -D " + m_folder + "data -m fast -w -t 60 stop")) == 0; }

    std::map<std::string, std::string> Settings(const std::string& database) const
    {
        return {{"host", m_folder}, {"port", "5432"}, {"user", "postgres"}, {"dbname", database}};
    }

private:
    static std::string AsPostgres(const std::string& command) { return "runuser -u postgres -- " + command; }
    // Every command is cut off after 120 seconds with its output discarded. The result is
    // std::system's status, where 0 means success.
    static int Run(const std::string& command) { return std::system(("timeout 120 " + command + " > /dev/null 2>&1").c_str()); }

    TScratchFolder m_scratch;
    std::string m_folder;
    std::string m_bin;
};

TEST(ShipService, TheServerStoppedAndStartedWhileShippingLosesAndDoublesNothing)
{
    TPrivateCluster cluster;
    std::string reason;
    if (!cluster.Make(&reason))
        GTEST_SKIP() << reason;
    {
        TPgConnection server(cluster.Settings("postgres"));
        server.Exec("CREATE DATABASE chain");
    }
    TPgConnection admin(cluster.Settings("chain"));
    MigrateChainDatabase(admin);
    AddShopLogin(admin, "north", "ship_north", "pw");

    TScratchFolder folder;
    TDataStore store(folder.Path() + "program/", folder.Path() + "tmp/");
    TDataStore::SetCurrent(&store);
    Touch(store.DynCompat("ERA"));
    Touch(store.DynCompat("ERB"));
    // 4000 sales are already waiting when the service starts. With batches of 20, shipping is
    // still under way when the first outage comes.
    for (std::uint32_t index = 1; index <= 4000; ++index)
        AddTransDirect(SampleSale(index), "DAT", index);
    TScratchFolder state;
    TShipSettings settings;
    settings.shopId = "north";
    settings.dataFolder = store.DynamicDir();
    settings.stateFolder = state.Path();
    settings.connection = cluster.Settings("chain");
    settings.connection["user"] = "ship_north";
    settings.batchSize = 20;
    settings.pollSeconds = 1;

    std::atomic<bool> stop{false};
    std::thread service([&] { TShipService(settings).Run(TShipRun::UntilStopped, stop); });
    // A fixed seed makes the stop times repeatable, each between 100 and 399 ms after the previous
    // step.
    std::mt19937 random(15);
    std::string errorSeen;
    for (int outage = 0; outage < 3; ++outage) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
        ASSERT_TRUE(cluster.Stop());
        // The server stays down for 1.5 seconds, longer than the one-second poll, so the service
        // tries, fails and records an error in its status file.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (const auto status = ReadShipStatus(state.Path()); status && !status->lastError.empty())
            errorSeen = status->lastError;
        ASSERT_TRUE(cluster.Start());
        // Outage 0 adds sales 4001 to 4010, outage 1 adds 4011 to 4020 and outage 2 adds 4021 to
        // 4030, making 4030 in all.
        for (std::uint32_t index = 4001 + 10 * static_cast<std::uint32_t>(outage); index < 4011 + 10 * static_cast<std::uint32_t>(outage); ++index)
            AddTransDirect(SampleSale(index), "DAT", index);
    }
    // Caught up within a minute of the last start.
    std::int64_t count = 0;
    // The loop polls up to 600 times, 100 ms apart, for at most a minute. Connection errors are
    // ignored while the restarted server settles.
    for (int wait = 0; wait < 600 && count != 4030; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        try {
            TPgConnection check(cluster.Settings("chain"));
            count = check.Exec("SELECT count(*) FROM sale").Integer(0, 0);
        } catch (const EChainError&) {
        }
    }
    stop = true;
    service.join();
    TDataStore::SetCurrent(nullptr);

    TPgConnection check(cluster.Settings("chain"));
    EXPECT_EQ(count, 4030);
    // Only the first column is compared: 4030 distinct numbers among 4030 rows means no sale was
    // shipped twice.
    EXPECT_EQ(check.Exec("SELECT count(DISTINCT number), min(number), max(number) FROM sale").Text(0, 0), "4030");
    // The expected line count repeats SampleSale's rule: 1 + number % 4 lines, plus one discount
    // line when number % 7 is 0.
    EXPECT_EQ(check.Exec("SELECT count(*) FROM sale_line").Integer(0, 0),
              check.Exec("SELECT sum(1 + number % 4 + (number % 7 = 0)::int) FROM sale").Integer(0, 0));
    // A recorded error shows an outage was noticed. The final status must show nothing behind and
    // the error cleared.
    EXPECT_FALSE(errorSeen.empty());
    const auto status = ReadShipStatus(state.Path());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->recordsBehind, 0u);
    EXPECT_TRUE(status->lastError.empty());
}

} // namespace
} // namespace zentova::testing
