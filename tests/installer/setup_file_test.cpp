// The setup file that the build makes, run as a user would run it: it unpacks itself, the
// installer installs unattended into a temporary root standing in for /opt with a scratch home,
// the installed program starts to its first screen on the sample shop, a second run upgrades in
// place keeping the data folder, and the installed remover takes the menu folder away again.
#ifdef ZENTOVA_SETUP_FILE

#include "common/stream.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>

#include <functional>

namespace zentova {
namespace {

constexpr int kWaitMs = 60000;
const QString kDist = ZENTOVA_DIST_DIR;

class TScratchMachine {
public:
    TScratchMachine()
    {
        for (const char* folder : {"opt", "records", "home", "tmp", "run"})
            fs::create_directories(m_root / folder);
        fs::permissions(m_root / "run", fs::perms::owner_all);
        fs::copy_file(ZENTOVA_SETUP_FILE, m_root / "ZentovaSetup");
        WriteAll(m_root / "screens.json", R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280,
            "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }

    std::string operator/(const std::string& name) const { return m_root / name; }
    std::string Installed() const { return m_root / "opt/Marvento/Zentova/"; }
    std::string MenuFolder() const { return m_root / "home/.local/share/applications/Zentova/"; }

    // Runs a program with the machine's environment; returns its exit code and keeps its output.
    int Run(const std::string& program, const QStringList& arguments, QString& output)
    {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromStdString(program), arguments);
        EXPECT_TRUE(process.waitForFinished(kWaitMs)) << program;
        output = QString::fromUtf8(process.readAll());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Starts the installed program and waits until it reports its first screen.
    bool StartsToFirstScreen(QString& output)
    {
        QProcess program;
        QProcessEnvironment environment = Environment();
        environment.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + (m_root / "screens.json")));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QString::fromStdString(Installed() + "Zentova"), {});
        const QString shown = "zentova: first screen Main shown";
        QDeadlineTimer deadline(kWaitMs);
        while (!output.contains(shown) && !deadline.hasExpired() && program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(50);
            output += QString::fromUtf8(program.readAll());
        }
        program.kill();
        program.waitForFinished(kWaitMs);
        return output.contains(shown);
    }

private:
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZENTOVA_PROGRAM_FILES", QString::fromStdString(m_root / "opt"));
        environment.insert("ZENTOVA_INSTALL_RECORDS", QString::fromStdString(m_root / "records"));
        environment.insert("ZENTOVA_INSTALL_UNATTENDED", "1");
        environment.insert("HOME", QString::fromStdString(m_root / "home"));
        environment.remove("XDG_DATA_HOME");
        environment.insert("TMPDIR", QString::fromStdString(m_root / "tmp"));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_root / "run"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    TTestFolder m_root;
};

TEST(SetupFileTest, InstallsStartsUpgradesInPlaceAndTheRemoverTakesTheMenuAway)
{
    TScratchMachine machine;
    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();

    const std::string installed = machine.Installed();
    for (const char* file : {"Zentova", "kelvarappconfig", "remover", "subroutines/wmsend"})
        EXPECT_EQ(::access((installed + file).c_str(), X_OK), 0) << file;
    EXPECT_EQ(ReadFileBytes(installed + "static/LoadingRes.refc"),
              ReadFileBytes(kDist.toStdString() + "/static/LoadingRes.refc"));
    EXPECT_EQ(ReadFileBytes(machine / "records/Trevanel"), "InstallLocation=" + installed + "\n");
    const std::string entry = ReadFileBytes(machine.MenuFolder() + "zentova.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + installed + "Zentova\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nName=Zentova\n"), std::string::npos) << entry;
    // The extractor's own folder is gone again.
    for (const auto& item : fs::recursive_directory_iterator(machine / "tmp"))
        EXPECT_FALSE(item.path().filename() == "Installer.refc") << item.path();

    QString shopOutput;
    ASSERT_EQ(machine.Run(kDist.toStdString() + "/sampleshop", {QString::fromStdString(installed + "dynamic")},
                          shopOutput),
              0)
        << shopOutput.toStdString();
    QString firstRun;
    EXPECT_TRUE(machine.StartsToFirstScreen(firstRun)) << firstRun.toStdString();

    // The second run finds the recorded installation and upgrades it in place.
    const std::string sales = ReadFileBytes(installed + "dynamic/SET.dynamic");
    WriteAll(installed + "dynamic/NOTES.txt", "kept");
    WriteAll(installed + "static/LoadingRes.refc", "damaged");
    // A new installation would first clear the menu folder; an upgrade runs no commands before copying.
    WriteAll(machine.MenuFolder() + "note.txt", "kept");
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    EXPECT_EQ(ReadFileBytes(installed + "static/LoadingRes.refc"),
              ReadFileBytes(kDist.toStdString() + "/static/LoadingRes.refc"));
    EXPECT_EQ(ReadFileBytes(installed + "dynamic/NOTES.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(installed + "dynamic/SET.dynamic"), sales);
    EXPECT_TRUE(fs::exists(machine.MenuFolder() + "note.txt"));
    EXPECT_FALSE(fs::exists(machine / "opt/Marvento/Zentova/Zentova/"));
    QString secondRun;
    EXPECT_TRUE(machine.StartsToFirstScreen(secondRun)) << secondRun.toStdString();

    // The menu entry's remover takes the menu folder away and nothing beside it.
    WriteAll(machine / "home/.local/share/applications/other.desktop", "[Desktop Entry]\n");
    ASSERT_TRUE(fs::exists(machine.MenuFolder() + "zentova-remove-menu.desktop"));
    EXPECT_EQ(machine.Run(installed + "remover", {"Zentova"}, output), 0) << output.toStdString();
    EXPECT_FALSE(fs::exists(machine.MenuFolder()));
    EXPECT_TRUE(fs::exists(machine / "home/.local/share/applications/other.desktop"));
    EXPECT_TRUE(fs::exists(installed + "Zentova"));
}

// The installer program on its own, unattended, beside containers built in code: what the real
// program does when the package is damaged or a command fails.
TEST(InstallerProgramTest, FailuresAreReportedAndEndTheInstallerWithNothingLeftHalfDone)
{
    const struct {
        const char* label;
        std::function<void(TInstallerFixture&)> change;
        const char* message;
    } cases[] = {
        {"entry leading out", [](TInstallerFixture& f) { f.packageFiles["sub\\..\\..\\..\\escaped"] = "x"; },
         "installer: EREFCError: Refused to install the package entry 'sub\\..\\..\\..\\escaped'"},
        {"failing command",
         [](TInstallerFixture& f) {
             f.after.Add({"missing.so", "RegisterZentova", "", false, TCommandKind::CallLibrary});
         },
         "installer: Running Processes After Install: Failed to load missing.so"},
    };
    for (const auto& c : cases) {
        TScratchMachine machine;
        TInstallerFixture fixture;
        c.change(fixture);
        fs::create_directories(machine / "setup");
        fixture.WriteTo(machine / "setup/");
        fs::copy_file(kDist.toStdString() + "/installer", machine / "setup/installer");
        QString output;
        EXPECT_EQ(machine.Run(machine / "setup/installer", {}, output), 1) << c.label;
        EXPECT_TRUE(output.contains(QString::fromLatin1(c.message))) << c.label << ": " << output.toStdString();
        EXPECT_FALSE(fs::exists(machine / "escaped")) << c.label;
        EXPECT_FALSE(fs::exists(machine / "opt/escaped")) << c.label;
    }
}

} // namespace
} // namespace zentova

#endif
