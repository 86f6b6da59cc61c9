// kelvarappconfig: the configuration program of an installation. It writes the module profile
// (BLD) beside the terminal program, from check boxes or, for scripts, from the command line:
//   kelvarappconfig --modules sales,inventory,... | --all   [--update-server HOST[:PORT]]
//                   [--power-off-command "COMMAND"]
#include "shell/module_profile.h"
#include "shell/power_off.h"
#include "shell/ui/module_dialog.h"
#include "store/data_store.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <fstream>

using namespace zentova;

namespace {

// The command-line word of each module: its name in lower case, spaces as dashes.
QString ModuleWord(int module)
{
    // Example: a module name "A B" becomes the word "a-b".
    return QString(ModuleName(module)).toLower().replace(' ', '-');
}

std::optional<TModuleProfile> ProfileFromWords(const QStringList& words)
{
    // Only modules named in the list are set to true here; the others keep the profile's defaults.
    TModuleProfile profile;
    for (const QString& word : words) {
        int module = 0;
        // Compares trimmed, lower-cased words, so " SALES " matches "sales"; a repeated word sets
        // the same flag again.
        while (module < kModuleCount && ModuleWord(module) != word.trimmed().toLower())
            ++module;
        // One unknown word rejects the whole list, so no partial profile is written.
        if (module == kModuleCount) {
            std::fprintf(stderr, "kelvarappconfig: unknown module \"%s\"\n", qPrintable(word));
            return std::nullopt;
        }
        profile.Enabled[module] = true;
    }
    return profile;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Sets up the modules of this Zentova installation.");
    parser.addHelpOption();
    QStringList words;
    for (int module = 0; module < kModuleCount; ++module)
        words << ModuleWord(module);
    // The help text lists the accepted words, built from the same ModuleWord as the matching.
    parser.addOption({"modules", "Enables exactly these modules (comma-separated: " + words.join(", ") + ").", "list"});
    parser.addOption({"all", "Enables every module."});
    parser.addOption({"update-server", "Asks this server for updates (host or host:port; empty: none).", "address"});
    parser.addOption({"power-off-command",
                      QString("How a client shell turns the computer off (empty: \"") + kDefaultPowerOffCommand + "\").",
                      "command"});
    // process() ends the program on --help or on an option it does not know.
    parser.process(application);

    // The store is made current before any of the files below are written.
    std::unique_ptr<TDataStore> store = TDataStore::ForRunningProgram();
    TDataStore::SetCurrent(store.get());
    if (parser.isSet("update-server")) {
        // The option always empties update.cfg; an empty address leaves it empty, meaning no
        // update server.
        std::ofstream file(DynCompat("update.cfg"), std::ios::trunc);
        const std::string address = parser.value("update-server").toStdString();
        if (!address.empty())
            file << "server " << address << "\n";
    }
    // The value is saved even when empty.
    if (parser.isSet("power-off-command"))
        SavePowerOffCommand(DynCompat(kPowerOffSettingsFile), parser.value("power-off-command").toStdString());
    // --all wins when both --all and --modules are given.
    if (parser.isSet("all") || parser.isSet("modules")) {
        TModuleProfile profile;
        profile.Enabled.fill(true);
        if (!parser.isSet("all")) {
            const auto chosen = ProfileFromWords(parser.value("modules").split(',', Qt::SkipEmptyParts));
            // Exit code 2 for an unknown module; BLD is left as it was, though update.cfg and the
            // power-off command may already be written.
            if (!chosen)
                return 2;
            profile = *chosen;
        }
        WriteModuleProfile(DynCompat("BLD"), profile);
        // Writing the profile ends the program; no dialog follows.
        return 0;
    }
    // With only the other options given, no dialog opens.
    if (parser.isSet("update-server") || parser.isSet("power-off-command"))
        return 0;
    // Without options the dialog asks; exit code 0 when AskModules returns true, otherwise 1.
    return AskModules() ? 0 : 1;
}
