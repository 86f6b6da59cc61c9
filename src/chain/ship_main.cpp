// zentova-ship: ships a shop's sales to the chain's central database, and sets that database up.
//   zentova-ship --config FILE                 ship until stopped (the service)
//   zentova-ship --config FILE --once          ship what the shop's files hold now, then end
//   zentova-ship --config FILE --migrate       create or bring the central schema up to date
//   zentova-ship --config FILE --add-shop SHOP LOGIN        a shop's login (password on stdin)
//   zentova-ship --config FILE --add-head-office LOGIN      a head-office login (password on stdin)
//   zentova-ship --config FILE --status        the shipping state as the shop's screen shows it
#include "chain/chain_schema.h"
#include "chain/ship_service.h"

#include <csignal>
#include <iostream>
#include <string_view>

using namespace zentova;

namespace {

std::atomic<bool> g_stop{false};

void OnStopSignal(int)
{
    g_stop = true;
}

int Usage()
{
    std::cerr << "usage: zentova-ship --config FILE [--once | --migrate | --status |\n"
                 "                    --add-shop SHOP LOGIN | --add-head-office LOGIN]\n"
                 "Passwords of new logins are read from the standard input.\n";
    return 2;
}

std::string PasswordFromInput()
{
    std::string password;
    std::getline(std::cin, password);
    if (password.empty())
        throw EShipSettingsError("A password is needed on the standard input.");
    return password;
}

} // namespace

int main(int argc, char** argv)
{
    std::string config;
    std::string mode = "--run";
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--config" && i + 1 < argc)
            config = argv[++i];
        else if (argument == "--once" || argument == "--migrate" || argument == "--status")
            mode = argument;
        else if (argument == "--add-shop" && i + 2 < argc) {
            mode = argument;
            names = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (argument == "--add-head-office" && i + 1 < argc) {
            mode = argument;
            names = {argv[++i]};
        } else
            return Usage();
    }
    if (config.empty())
        return Usage();
    try {
        const TShipSettings settings = ReadShipSettings(config);
        if (mode == "--migrate" || mode == "--add-shop" || mode == "--add-head-office") {
            TPgConnection connection(settings.connection);
            if (mode == "--migrate") {
                for (const std::string& applied : MigrateChainDatabase(connection))
                    std::cout << "Applied: " << applied << "\n";
                std::cout << "The central database is at schema version " << ChainSchemaVersion(connection) << ".\n";
            } else if (mode == "--add-shop") {
                AddShopLogin(connection, names[0], names[1], PasswordFromInput());
                std::cout << "Shop " << names[0] << " ships as " << names[1] << ".\n";
            } else {
                AddHeadOfficeLogin(connection, names[0], PasswordFromInput());
                std::cout << names[0] << " reads every shop's figures.\n";
            }
            return 0;
        }
        if (settings.shopId.empty() || settings.dataFolder.empty() || settings.stateFolder.empty())
            throw EShipSettingsError(config + ": shop, data_folder and state_folder are needed to ship.");
        if (mode == "--status") {
            std::cout << ShipStatusText(ReadShipStatus(settings.stateFolder), Now()) << "\n";
            return 0;
        }
        std::signal(SIGTERM, OnStopSignal);
        std::signal(SIGINT, OnStopSignal);
        TShipService service(settings);
        service.Run(mode == "--once" ? TShipRun::Once : TShipRun::UntilStopped, g_stop);
        return 0;
    } catch (const EShipRefused& refused) {
        std::cerr << refused.Message() << "\n";
        // EX_TEMPFAIL: systemd may start the service again later.
        return 75;
    } catch (const Exception& error) {
        std::cerr << error.Message() << "\n";
        return 1;
    }
}
