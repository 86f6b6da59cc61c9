// The setup file that the build makes, run as a user would run it: it unpacks itself, the
// installer installs unattended into a temporary root standing in for /opt, /var/lib/zentova and
// the machine's menu, with a scratch home; the installed program starts to its first screen on
// the sample shop, a second run upgrades in place keeping the data folder, a login of the shop
// runs what root installed, and links, kills and cut packages never leave a broken program.
#ifdef ZENTOVA_SETUP_FILE

#include "common/stream.h"
#include "installer_fixtures.h"

#include <gtest/gtest.h>

#include "common/install_record.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <fstream>
#include <functional>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace zentova {
namespace {

constexpr int kWaitMs = 60000;
const QString kDist = ZENTOVA_DIST_DIR;

// A login of the shop that is not root: a user id of its own, in the shop's group.
constexpr int kShopLogin = 4242;

class TScratchMachine {
public:
    TScratchMachine()
    {
        for (const char* folder : {"opt", "records", "home", "tmp", "run", "applications", "login/tmp", "login/run"})
            fs::create_directories(m_root / folder);
        fs::permissions(m_root / "run", fs::perms::owner_all);
        fs::copy_file(ZENTOVA_SETUP_FILE, m_root / "ZentovaSetup");
        WriteAll(m_root / "screens.json", R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280,
            "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }

    std::string operator/(const std::string& name) const { return m_root / name; }
    std::string Installed() const { return m_root / "opt/Marvento/Zentova/"; }
    // Root's installation puts the menu into the machine's applications folder and the data into
    // the shared folder beside the record; anyone else's keeps both to themselves.
    std::string MenuFolder() const
    {
        return MachineWideInstall() ? m_root / "applications/Zentova/" : m_root / "home/.local/share/applications/Zentova/";
    }
    std::string DataFolder() const { return MachineWideInstall() ? m_root / "records/dynamic/" : Installed() + "dynamic/"; }

    // Starts a program with the machine's environment (as the shop's login when `login` is set).
    void Start(QProcess& process, const std::string& program, const QStringList& arguments, bool login = false)
    {
        QProcessEnvironment environment = Environment();
        QString file = QString::fromStdString(program);
        QStringList all = arguments;
        if (login) {
            environment.insert("HOME", QString::fromStdString(m_root / "login"));
            environment.insert("TMPDIR", QString::fromStdString(m_root / "login/tmp"));
            environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_root / "login/run"));
            const QString id = QString::number(kShopLogin);
            all = QStringList{"--reuid=" + id, "--regid=" + id, "--groups=" + QString::number(ShopGroupId()), file} + all;
            file = "setpriv";
        }
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(file, all);
    }

    // Runs a program to its end; returns its exit code (-1 when killed) and keeps its output.
    int Run(const std::string& program, const QStringList& arguments, QString& output, bool login = false)
    {
        QProcess process;
        Start(process, program, arguments, login);
        EXPECT_TRUE(process.waitForFinished(kWaitMs)) << program;
        output = QString::fromUtf8(process.readAll());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Starts the installed program and waits until it reports its first screen.
    bool StartsToFirstScreen(QString& output, bool login = false, const std::string& installed = {})
    {
        QProcess program;
        Start(program, (installed.empty() ? Installed() : installed) + "Zentova", {}, login);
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

    // Lets the shop's login reach its own folders and the program (the scratch root is private).
    void OpenToTheShopLogin()
    {
        fs::permissions(m_root / "", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        for (const char* folder : {"login", "login/tmp", "login/run"})
            if (::chown((m_root / folder).c_str(), kShopLogin, kShopLogin) != 0)
                ADD_FAILURE() << folder;
        fs::permissions(m_root / "login/run", fs::perms::owner_all);
    }

    // The login's own places instead of the scratch ones standing for the machine's.
    void UseTheDefaultPlaces() { m_defaultPlaces = true; }

    // A variable for the programs started from now on; an empty value takes it away again.
    void SetVariable(const QString& name, const QString& value)
    {
        if (value.isEmpty())
            m_variables.remove(name);
        else
            m_variables.insert(name, value);
    }

    // The installers that setup files of this machine unpacked and started, still running.
    std::vector<pid_t> Installers() const
    {
        std::vector<pid_t> found;
        for (const auto& process : fs::directory_iterator("/proc")) {
            std::error_code error;
            const std::string exe = fs::read_symlink(process.path() / "exe", error).string();
            if (!error && exe.rfind(m_root / "tmp/", 0) == 0 && fs::path(exe).filename() == "installer")
                found.push_back(std::stoi(process.path().filename().string()));
        }
        return found;
    }

    static gid_t ShopGroupId()
    {
        const group* found = ::getgrnam(kShopGroup);
        return found ? found->gr_gid : 0;
    }

private:
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZENTOVA_PROGRAM_FILES", QString::fromStdString(m_root / "opt"));
        environment.insert("ZENTOVA_INSTALL_RECORDS", QString::fromStdString(m_root / "records"));
        environment.insert("ZENTOVA_SYSTEM_APPLICATIONS", QString::fromStdString(m_root / "applications"));
        if (m_defaultPlaces)
            for (const char* name : {"ZENTOVA_PROGRAM_FILES", "ZENTOVA_INSTALL_RECORDS", "ZENTOVA_SYSTEM_APPLICATIONS"})
                environment.remove(name);
        environment.insert("ZENTOVA_INSTALL_UNATTENDED", "1");
        environment.insert("HOME", QString::fromStdString(m_root / "home"));
        environment.remove("XDG_DATA_HOME");
        environment.insert("TMPDIR", QString::fromStdString(m_root / "tmp"));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_root / "run"));
        environment.insert("QT_QPA_PLATFORM",
                           QString::fromStdString("offscreen:configfile=" + (m_root / "screens.json")));
        environment.insert(m_variables);
        return environment;
    }

    TTestFolder m_root;
    bool m_defaultPlaces = false;
    QProcessEnvironment m_variables;
};

TEST(SetupFileTest, InstallsStartsUpgradesInPlaceAndTheRemoverTakesTheMenuAway)
{
    TScratchMachine machine;
    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    // The menu folder of an earlier installation is cleared only when there is one.
    EXPECT_FALSE(output.contains("No such file or directory")) << output.toStdString();

    const std::string installed = machine.Installed();
    for (const char* file : {"Zentova", "kelvarappconfig", "remover", "subroutines/wmsend"})
        EXPECT_EQ(::access((installed + file).c_str(), X_OK), 0) << file;
    EXPECT_EQ(ReadFileBytes(installed + "static/LoadingRes.refc"),
              ReadFileBytes(kDist.toStdString() + "/static/LoadingRes.refc"));
    const std::string record = "InstallLocation=" + installed + "\n"
                               + (MachineWideInstall() ? "DataLocation=" + machine.DataFolder() + "\n" : "");
    EXPECT_EQ(ReadFileBytes(machine / "records/Trevanel"), record);
    const std::string entry = ReadFileBytes(machine.MenuFolder() + "zentova.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + installed + "Zentova\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nName=Zentova\n"), std::string::npos) << entry;
    // The extractor's own folder is gone again.
    for (const auto& item : fs::recursive_directory_iterator(machine / "tmp"))
        EXPECT_FALSE(item.path().filename() == "Installer.refc") << item.path();

    QString shopOutput;
    ASSERT_EQ(machine.Run(kDist.toStdString() + "/sampleshop", {QString::fromStdString(machine.DataFolder())},
                          shopOutput),
              0)
        << shopOutput.toStdString();
    QString firstRun;
    EXPECT_TRUE(machine.StartsToFirstScreen(firstRun)) << firstRun.toStdString();
    EXPECT_FALSE(fs::exists(installed + "dynamic")) << "the data folder is " << machine.DataFolder();

    // The second run finds the recorded installation and upgrades it in place.
    const std::string sales = ReadFileBytes(machine.DataFolder() + "SET.dynamic");
    WriteAll(machine.DataFolder() + "NOTES.txt", "kept");
    WriteAll(installed + "static/LoadingRes.refc", "damaged");
    // A new installation would first clear the menu folder; an upgrade runs no commands before copying.
    WriteAll(machine.MenuFolder() + "note.txt", "kept");
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    EXPECT_EQ(ReadFileBytes(installed + "static/LoadingRes.refc"),
              ReadFileBytes(kDist.toStdString() + "/static/LoadingRes.refc"));
    EXPECT_EQ(ReadFileBytes(machine.DataFolder() + "NOTES.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(machine.DataFolder() + "SET.dynamic"), sales);
    EXPECT_TRUE(fs::exists(machine.MenuFolder() + "note.txt"));
    EXPECT_FALSE(fs::exists(machine / "opt/Marvento/Zentova/Zentova/"));
    QString secondRun;
    EXPECT_TRUE(machine.StartsToFirstScreen(secondRun)) << secondRun.toStdString();

    if (MachineWideInstall()) {
        // The machine's menu is root's: no entry its logins could not use.
        EXPECT_FALSE(fs::exists(machine.MenuFolder() + "zentova-remove-menu.desktop"));
        return;
    }
    // The menu entry's remover takes the menu folder away and nothing beside it.
    WriteAll(machine / "home/.local/share/applications/other.desktop", "[Desktop Entry]\n");
    ASSERT_TRUE(fs::exists(machine.MenuFolder() + "zentova-remove-menu.desktop"));
    EXPECT_EQ(machine.Run(installed + "remover", {"Zentova"}, output), 0) << output.toStdString();
    EXPECT_FALSE(fs::exists(machine.MenuFolder()));
    EXPECT_TRUE(fs::exists(machine / "home/.local/share/applications/other.desktop"));
    EXPECT_TRUE(fs::exists(installed + "Zentova"));
}

// After root's installation a login of the shop's group that is not root starts the program:
// its data folder is the shared one, where what it writes can be written by the group's other
// logins too.
TEST(SetupFileTest, AShopLoginRunsWhatRootInstalledOnTheSharedDataFolder)
{
    if (!MachineWideInstall())
        GTEST_SKIP() << "installing for the whole machine needs root";
    TScratchMachine machine;
    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    const std::string data = machine.DataFolder();
    struct stat info {};
    ASSERT_EQ(::stat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 02770u);
    EXPECT_EQ(info.st_gid, TScratchMachine::ShopGroupId());
    EXPECT_EQ(info.st_uid, 0u);
    machine.OpenToTheShopLogin();
    QString probe;
    if (machine.Run("setpriv", {"--reuid=4242", "--regid=4242", "--clear-groups", "true"}, probe) != 0)
        GTEST_SKIP() << "setpriv cannot change the user here: " << probe.toStdString();

    // The login writes the sample shop and starts the program on it.
    QString shopOutput;
    ASSERT_EQ(machine.Run(kDist.toStdString() + "/sampleshop", {QString::fromStdString(data)}, shopOutput, true), 0)
        << shopOutput.toStdString();
    const auto inodes = [&] {
        std::map<std::string, ino_t> found;
        for (const auto& item : fs::directory_iterator(data)) {
            struct stat file {};
            if (::stat(item.path().c_str(), &file) == 0)
                found[item.path().string()] = file.st_ino;
        }
        return found;
    };
    const auto written = inodes();
    QString run;
    EXPECT_TRUE(machine.StartsToFirstScreen(run, true)) << run.toStdString();
    EXPECT_FALSE(run.contains("Permission denied")) << run.toStdString();
    EXPECT_FALSE(fs::exists(machine.Installed() + "dynamic"));
    // What the program wrote belongs to the group; a file it made, the group may write too (a
    // file it rewrote keeps its permissions).
    int rewritten = 0, made = 0;
    for (const auto& [path, inode] : inodes()) {
        if (written.count(path) && written.at(path) == inode)
            continue;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, static_cast<uid_t>(kShopLogin)) << path;
        EXPECT_EQ(info.st_gid, TScratchMachine::ShopGroupId()) << path;
        if (written.count(path)) {
            ++rewritten;
            continue;
        }
        ++made;
        EXPECT_TRUE(info.st_mode & S_IWGRP) << path;
    }
    EXPECT_GT(rewritten, 0);
    EXPECT_GT(made, 0);
}

#ifdef ZENTOVA_NETWORK_TERMINAL
// The DAT file's record count (its header: the counter, then the count); 0 without the file.
uint32_t SalesCount(const std::string& data)
{
    const std::string bytes = fs::exists(data + "DAT.dynamic") ? ReadFileBytes(data + "DAT.dynamic") : "";
    uint32_t count = 0;
    for (int k = 7; k >= 4 && bytes.size() >= 8; --k)
        count = (count << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(k)]);
    return count;
}

// A free loopback port for the terminal network.
int FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    return ntohs(address.sin_port);
}

// The installed program sells for a login of the shop after root's installation: a waiter orders
// and cashes up from a handheld browser, and the browser-ordering instance that serves it is the
// installed program, started as that login by the server terminal. Its sale lands in the shared
// data folder.
TEST(SetupFileTest, TheInstalledProgramSellsForAShopLoginIntoTheSharedDataFolder)
{
    if (!MachineWideInstall())
        GTEST_SKIP() << "installing for the whole machine needs root";
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";
    TScratchMachine machine;
    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    const std::string data = machine.DataFolder();
    machine.OpenToTheShopLogin();
    if (machine.Run("setpriv", {"--reuid=4242", "--regid=4242", "--clear-groups", "true"}, output) != 0)
        GTEST_SKIP() << "setpriv cannot change the user here: " << output.toStdString();
    ASSERT_EQ(machine.Run(kDist.toStdString() + "/sampleshop", {QString::fromStdString(data)}, output, true), 0)
        << output.toStdString();
    const uint32_t before = SalesCount(data);

    const int port = FreePort();
    QProcess server;
    machine.Start(server, ZENTOVA_NETWORK_TERMINAL,
                  {"handheld-server", QString::fromStdString(data), QString::number(port),
                   QString::fromStdString(machine.Installed() + "Zentova")},
                  true);
    // The server says "handheld <port>" on a line of its own once its handheld server is up.
    const QRegularExpression announced(QStringLiteral("^handheld (\\d+)$"), QRegularExpression::MultilineOption);
    QString lines;
    QDeadlineTimer deadline(kWaitMs);
    while (!announced.match(lines).hasMatch() && !deadline.hasExpired() && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(50);
        lines += QString::fromUtf8(server.readAll());
    }
    const QRegularExpressionMatch match = announced.match(lines);
    ASSERT_TRUE(match.hasMatch()) << lines.toStdString();
    const QString handheldPort = match.captured(1);

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start("python3", {ZENTOVA_HANDHELD_BROWSER, handheldPort, "shop"});
    EXPECT_TRUE(browser.waitForFinished(kWaitMs * 3));
    const std::string browsed = browser.readAll().toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << browsed;
    server.write("stop\n");
    server.closeWriteChannel();
    server.waitForFinished(kWaitMs);
    lines += QString::fromUtf8(server.readAll());

    EXPECT_EQ(SalesCount(data), before + 1) << lines.toStdString();
    EXPECT_NE(ReadFileBytes(data + "DAT.dynamic").find("Anna"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat((data + "DAT.dynamic").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, static_cast<uid_t>(kShopLogin));
    EXPECT_EQ(info.st_gid, TScratchMachine::ShopGroupId());
    EXPECT_TRUE(info.st_mode & S_IWGRP);
    EXPECT_FALSE(fs::exists(machine.Installed() + "dynamic"));
}
#endif

// A login that is not root installs into its own home: program, record, menu and data stay
// its own.
TEST(SetupFileTest, ALoginInstallsIntoItsOwnHome)
{
    if (!MachineWideInstall())
        GTEST_SKIP() << "the test changes to another login, which needs root";
    TScratchMachine machine;
    machine.OpenToTheShopLogin();
    machine.UseTheDefaultPlaces();
    QString output;
    if (machine.Run("setpriv", {"--reuid=4242", "--regid=4242", "--clear-groups", "true"}, output) != 0)
        GTEST_SKIP() << "setpriv cannot change the user here: " << output.toStdString();
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output, true), 0) << output.toStdString();
    const std::string own = machine / "login/.local/share/";
    const std::string installed = own + "Marvento/Zentova/";
    struct stat info {};
    ASSERT_EQ(::stat((installed + "Zentova").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, static_cast<uid_t>(kShopLogin));
    EXPECT_EQ(ReadFileBytes(own + "zentova/Trevanel"), "InstallLocation=" + installed + "\n");
    EXPECT_TRUE(fs::exists(own + "applications/Zentova/zentova.desktop"));
    EXPECT_TRUE(fs::exists(own + "applications/Zentova/zentova-remove-menu.desktop"));

    ASSERT_EQ(machine.Run(kDist.toStdString() + "/sampleshop", {QString::fromStdString(installed + "dynamic")}, output,
                          true),
              0)
        << output.toStdString();
    QString run;
    EXPECT_TRUE(machine.StartsToFirstScreen(run, true, installed)) << run.toStdString();
}

// A link planted inside the installation: the upgrade is refused, nothing outside changes, the
// installed program stays whole, and the setup file reports the failure in its exit status.
TEST(SetupFileTest, APlantedLinkIsRefusedAndTheFailureIsTheSetupFilesExitStatus)
{
    TScratchMachine machine;
    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    const std::string installed = machine.Installed();
    WriteAll(machine / "outside/LoadingRes.refc", "outside");
    WriteAll(machine / "outside/a.refc", "outside");
    fs::remove_all(installed + "static");
    fs::create_symlink(machine / "outside", installed + "static");
    const auto before = Contents(machine / "opt");
    const auto outside = Contents(machine / "outside");

    EXPECT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromStdString("Refused to install into " + installed + "static/")))
        << output.toStdString();
    EXPECT_EQ(Contents(machine / "outside"), outside);
    EXPECT_EQ(Contents(machine / "opt"), before);
}

// A link where the program or the shop's data is to go is refused before anything is copied, with
// the reason in the installer's words; nothing outside changes.
TEST(SetupFileTest, ALinkedInstallationOrDataFolderIsRefusedBeforeAnythingIsCopied)
{
    const struct {
        const char* label;
        const char* linked; // below the scratch root
        const char* refusal;
        bool machineWideOnly;
    } cases[] = {
        {"installation folder", "opt/Marvento/Zentova", "The installation folder ", false},
        {"data folder", "records/dynamic", "The shop's data folder ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.machineWideOnly && !MachineWideInstall())
            continue;
        TScratchMachine machine;
        fs::create_directories(machine / "outside");
        fs::create_directories(fs::path(machine / c.linked).parent_path());
        fs::create_symlink(machine / "outside", machine / c.linked);
        QString output;
        EXPECT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 1) << output.toStdString();
        const QString said = QString::fromStdString(std::string(c.refusal) + (machine / c.linked) + " is a link to "
                                                    + (machine / "outside"));
        EXPECT_TRUE(output.contains("installer: Running Processes Before Install: " + said)) << output.toStdString();
        EXPECT_TRUE(fs::is_empty(machine / "outside"));
        EXPECT_FALSE(fs::exists(machine / "records/Trevanel"));
        EXPECT_FALSE(fs::exists(machine / "opt/Marvento/Zentova/Zentova"));
    }
}

// The Debian package's folder stands in the record as the package's: the setup file installs
// beside it instead of upgrading it, keeps the package's line, and both programs start on the
// one shared data folder.
TEST(SetupFileTest, ThePackagesInstallationIsKeptAndBothStartOnTheSharedData)
{
    if (!MachineWideInstall())
        GTEST_SKIP() << "installing for the whole machine needs root";
    TScratchMachine machine;
    QString output;
    // The package's program folder, as the package manager lays it out, with its record.
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    fs::create_directories(machine / "usr/lib");
    fs::rename(machine / "opt/Marvento/Zentova", machine / "usr/lib/zentova");
    const std::string data = machine.DataFolder();
    const std::string packaged = machine / "usr/lib/zentova/";
    WriteAll(machine / "records/Trevanel", "DataLocation=" + data + "\nPackageLocation=" + packaged + "\n");
    const auto package = Contents(packaged);

    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    EXPECT_EQ(Contents(packaged), package);
    EXPECT_EQ(ReadFileBytes(machine / "records/Trevanel"), "InstallLocation=" + machine.Installed() + "\nDataLocation="
                                                                + data + "\nPackageLocation=" + packaged + "\n");
    ASSERT_EQ(machine.Run(kDist.toStdString() + "/sampleshop", {QString::fromStdString(data)}, output), 0)
        << output.toStdString();
    for (const std::string& installed : {machine.Installed(), packaged}) {
        QString run;
        EXPECT_TRUE(machine.StartsToFirstScreen(run, false, installed)) << installed << run.toStdString();
        EXPECT_FALSE(fs::exists(installed + "dynamic")) << installed;
    }
}

// A setup run killed with its installer leaves its unpacked files behind; the next run takes
// them away.
TEST(SetupFileTest, TheNextRunRemovesWhatAKilledRunLeftBehind)
{
    TScratchMachine machine;
    const auto unpacked = [&] {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(machine / "tmp"))
            if (item.path().filename() == "Installer.refc")
                found.push_back(item.path().string());
        return found;
    };
    QProcess setup;
    machine.Start(setup, machine / "ZentovaSetup", {});
    QDeadlineTimer deadline(kWaitMs);
    while (machine.Installers().empty() && setup.state() != QProcess::NotRunning && !deadline.hasExpired())
        QThread::msleep(5);
    const std::vector<pid_t> running = machine.Installers();
    ASSERT_FALSE(running.empty());
    ::kill(static_cast<pid_t>(setup.processId()), SIGKILL);
    for (pid_t installer : running)
        ::kill(installer, SIGKILL);
    setup.waitForFinished(kWaitMs);
    // Ended once it is gone or a zombie (its files, the lock among them, are closed by then).
    const auto ended = [](pid_t process) {
        std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    for (pid_t installer : running)
        while (!ended(installer) && !deadline.hasExpired())
            QThread::msleep(5);
    ASSERT_EQ(unpacked().size(), 1u);

    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    EXPECT_TRUE(unpacked().empty()) << unpacked().front();
}

// An upgrade killed while it writes the package leaves a program that is whole, old or new, and
// that starts; the next run completes the upgrade.
TEST(SetupFileTest, AKilledUpgradeLeavesAWholeProgram)
{
    TScratchMachine machine;
    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    const std::string installed = machine.Installed();
    const std::string fresh = ReadFileBytes(installed + "Zentova");
    const std::string old = fresh + std::string("older build");
    WriteAll(installed + "Zentova", old);
    fs::permissions(installed + "Zentova", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

    QProcess setup;
    machine.Start(setup, machine / "ZentovaSetup", {});
    // The installer is the setup file's child: it is killed once it writes beside the program.
    const auto staging = [&] {
        for (const auto& item : fs::recursive_directory_iterator(installed))
            if (item.path().filename().string().find(".zentova-new") != std::string::npos)
                return true;
        return false;
    };
    QDeadlineTimer deadline(kWaitMs);
    while (!staging() && setup.state() != QProcess::NotRunning && !deadline.hasExpired())
        QThread::usleep(200);
    const bool caught = staging();
    ::testing::Test::RecordProperty("killed while writing beside the program", caught ? "yes" : "no");
    for (pid_t installer : machine.Installers())
        ::kill(installer, SIGKILL);
    ASSERT_TRUE(setup.waitForFinished(kWaitMs));
    const std::string after = ReadFileBytes(installed + "Zentova");
    EXPECT_TRUE(after == old || after == fresh) << after.size() << " bytes";
    if (caught)
        EXPECT_EQ(setup.exitCode(), 1) << QString::fromUtf8(setup.readAll()).toStdString();

    ASSERT_EQ(machine.Run(kDist.toStdString() + "/sampleshop", {QString::fromStdString(machine.DataFolder())}, output),
              0)
        << output.toStdString();
    QString run;
    EXPECT_TRUE(machine.StartsToFirstScreen(run)) << run.toStdString();
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    EXPECT_EQ(ReadFileBytes(installed + "Zentova"), fresh);
    for (const auto& item : fs::recursive_directory_iterator(installed))
        EXPECT_EQ(item.path().filename().string().find(".zentova-new"), std::string::npos) << item.path();
}

// An upgrade killed after the first of its renames leaves a mixed program and the journal of the
// renames; the next run, killed at the same point, has first made every file the new one (only
// the journal can have done that: its own commit was stopped after one rename again), and a
// run to its end leaves the new program, whole, with nothing of the journals behind.
TEST(SetupFileTest, AnUpgradeKilledBetweenItsRenamesIsCompletedByTheNextRun)
{
    TScratchMachine machine;
    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    const std::string installed = machine.Installed();
    auto fresh = Contents(installed);
    std::erase_if(fresh, [](const auto& item) { return item.first.rfind("dynamic/", 0) == 0; });
    ASSERT_GT(fresh.size(), 2u);
    for (const auto& [name, bytes] : fresh) {
        const auto permissions = fs::status(installed + name).permissions();
        WriteAll(installed + name, bytes + "older build");
        fs::permissions(installed + name, permissions);
    }

    machine.SetVariable("ZENTOVA_TEST_STOP_AT", "installer-commit-renamed-one");
    EXPECT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 1) << output.toStdString();
    auto mixed = Contents(installed);
    EXPECT_TRUE(mixed.count(".zentova-commit.journal")) << output.toStdString();
    size_t renewed = 0;
    for (const auto& [name, bytes] : fresh) {
        if (mixed[name] == bytes) {
            ++renewed;
            continue;
        }
        EXPECT_TRUE(mixed[name] == bytes + "older build") << name << ": neither old nor new";
        const size_t slash = name.rfind('/');
        const std::string staged = name.substr(0, slash + 1) + "." + name.substr(slash + 1) + ".zentova-new";
        EXPECT_TRUE(mixed[staged] == bytes) << staged << " is not the new " << name;
    }
    EXPECT_EQ(renewed, 1u);

    EXPECT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 1) << output.toStdString();
    auto completed = Contents(installed);
    for (const auto& [name, bytes] : fresh)
        EXPECT_TRUE(completed[name] == bytes) << name << " is not the new one";

    machine.SetVariable("ZENTOVA_TEST_STOP_AT", "");
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    auto whole = Contents(installed);
    std::erase_if(whole, [](const auto& item) { return item.first.rfind("dynamic/", 0) == 0; });
    EXPECT_TRUE(whole == fresh);
    for (const auto& [name, bytes] : whole)
        EXPECT_TRUE(fresh.count(name)) << name << " left behind";
    ASSERT_EQ(machine.Run(kDist.toStdString() + "/sampleshop", {QString::fromStdString(machine.DataFolder())}, output),
              0)
        << output.toStdString();
    QString run;
    EXPECT_TRUE(machine.StartsToFirstScreen(run)) << run.toStdString();
}

// The package cut in half while an earlier installation is there: the installer fails before it
// replaces anything, so the old program stays whole.
TEST(SetupFileTest, ACutPackageLeavesTheEarlierInstallationWhole)
{
    TScratchMachine machine;
    QString output;
    ASSERT_EQ(machine.Run(machine / "ZentovaSetup", {}, output), 0) << output.toStdString();
    const std::string installed = machine.Installed();
    WriteAll(installed + "Zentova", ReadFileBytes(installed + "Zentova") + "older build");
    const auto before = Contents(machine / "opt");

    fs::copy(ZENTOVA_SETUP_CARRIED, machine / "setup");
    const std::string package = machine / "setup/PackageData.refc";
    const std::string bytes = ReadFileBytes(package);
    WriteFileBytes(package, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(machine.Run(machine / "setup/installer", {}, output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("The installation package is damaged or incomplete")) << output.toStdString();
    EXPECT_EQ(Contents(machine / "opt"), before);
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
         "installer: Copying Files: The installation package is damaged or incomplete, so Setup cannot use it.\n\n"
         "Refused to install the package entry 'sub\\..\\..\\..\\escaped'"},
        {"product name leading out",
         [](TInstallerFixture& f) { f.params = "../../../escaped\nPoint of Sale\nMarvento\nheader.png\nlogo.png\n"; },
         "installer: EPackageError: The installation package is damaged or incomplete, so Setup cannot use it.\n\n"
         "Package.params line 1: the product name '../../../escaped' is not a single folder name."},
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
        EXPECT_FALSE(fs::exists(fs::path(machine / "opt/Marvento/../../../escaped").lexically_normal())) << c.label;
    }
}

} // namespace
} // namespace zentova

#endif
