// The terminal program as a real process: module profile checks, the single-instance guard,
// the client restart after a start-up error, and the verification run. Each test runs the
// program from a private program folder (a link to the built program) with its own runtime
// folder (XDG_RUNTIME_DIR), so tests do not see each other's instances.
#include "settings_file.h"

#include "net/net_key.h"
#include "net/net_set_server.h"
#include "shell/message_endpoint.h"
#include "shell/unhandled_errors.h"
#include "shell/version_info.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <memory>

#include <cstdio>
#include <grp.h>
#include <unistd.h>

namespace zentova {
namespace {

const QString kDist = ZENTOVA_DIST_DIR;
constexpr int kWaitMs = 20000;


// A program folder of its own: the program linked in, the helpers reached through a link.
class TProgramFolder {
public:
    TProgramFolder()
    {
            const QString root = m_folder.path();
        QDir().mkpath(root + "/run");
        QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!QFile::link(kDist + "/subroutines", root + "/subroutines"))
            ADD_FAILURE() << "cannot link the helpers";
        InstallProgram();
        // A screen large enough for the display check.
        QFile screens(root + "/screens.json");
        screens.open(QIODevice::WriteOnly);
        screens.write(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }

    QString Path(const QString& name) const { return m_folder.path() + "/" + name; }

    // The program file itself must live in the folder (the program finds its folder from it),
    // so it is hard-linked, or copied where the file systems differ.
    void InstallProgram()
    {
        QFile::remove(Path("Zentova"));
        if (::link(QFile::encodeName(kDist + "/Zentova").constData(), QFile::encodeName(Path("Zentova")).constData()) != 0)
            QFile::copy(kDist + "/Zentova", Path("Zentova"));
    }

    void WriteData(const QString& name, const QByteArray& bytes) { Write("dynamic", name, bytes); }
    void WriteStatic(const QString& name, const QByteArray& bytes) { Write("static", name, bytes); }

    void Write(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(Path(folder));
        QFile file(Path(folder + "/" + name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    // A stand-in program that records its arguments and working folder in `marker`.
    void WriteRecorder(const QString& name, const QString& marker)
    {
        const QString temporary = Path(name + ".new");
        QFile script(temporary);
        script.open(QIODevice::WriteOnly);
        script.write(("#!/bin/sh\npwd > '" + Path(marker) + ".tmp'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                      + Path(marker) + ".tmp'\nmv '" + Path(marker) + ".tmp' '" + Path(marker) + "'\n")
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Renamed over the old file, so a program already running from it keeps its own copy.
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(Path(name)).constData());
    }

    QStringList ReadLines(const QString& name, int timeoutMs = kWaitMs) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!QFile::exists(Path(name)) && !deadline.hasExpired())
            QThread::msleep(10);
        QFile file(Path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<QProcess> Start(const QStringList& arguments, const std::map<QString, QString>& variables = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        environment.insert("XDG_RUNTIME_DIR", Path("run"));
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + Path("screens.json"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(Path("Zentova"), arguments);
        EXPECT_TRUE(process->waitForStarted(kWaitMs));
        return process;
    }

private:
    QTemporaryDir m_folder;
};

// Reads the process's output until it holds `text` (`times` times); the output read so far is
// kept in `seen`.
bool WaitForOutput(QProcess& process, const QString& text, QString& seen, int timeoutMs = kWaitMs, int times = 1)
{
    QDeadlineTimer deadline(timeoutMs);
    while (seen.count(text) < times && !deadline.hasExpired()) {
        process.waitForReadyRead(50);
        seen += QString::fromUtf8(process.readAll());
        if (process.state() == QProcess::NotRunning && !process.bytesAvailable())
            break;
    }
    return seen.count(text) >= times;
}

void Stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(kWaitMs);
}

const QByteArray kSalesOnly("\0\1\0\0\0\0\0", 7);

// Without a usable module profile the program asks for the modules itself and goes on from
// there; a profile without server and sales starts the remote loader instead.
TEST(TerminalProcessTest, ProfileProblemsAskForTheModulesOrStartTheRemoteLoader)
{
    struct TCase {
        QByteArray Profile;
        bool AsksModules;
    };
    const TCase cases[] = {{QByteArray(), true}, {QByteArray("\1\1\1", 3), true}, {QByteArray(7, '\0'), false}};
    for (const TCase& c : cases) {
        TProgramFolder folder;
        if (!c.Profile.isEmpty())
            folder.WriteData("BLD.dynamic", c.Profile);
        folder.WriteRecorder("kelvarappconfig", "configured.txt");
        folder.WriteRecorder("KelvarRemoteLoader", "loaded.txt");
        auto process = folder.Start({});
        QString output;
        if (c.AsksModules) {
            EXPECT_TRUE(WaitForOutput(*process, "zentova: modules asked", output)) << output.toStdString();
            EXPECT_FALSE(process->waitForFinished(300)) << "the dialog waits for the owner";
            Stop(*process);
            EXPECT_FALSE(QFile::exists(folder.Path("configured.txt")));
            continue;
        }
        ASSERT_TRUE(process->waitForFinished(kWaitMs));
        const QStringList lines = folder.ReadLines("loaded.txt");
        ASSERT_EQ(lines.size(), 1);
        // Started from the program folder, without arguments.
        EXPECT_EQ(QDir(lines[0]).canonicalPath(), QDir(folder.Path("")).canonicalPath());
    }
}

TEST(TerminalProcessTest, SecondStandaloneOrVerificationRunActivatesTheFirstWhileClientsStartSideBySide)
{
    TProgramFolder folder;
    folder.WriteData("BLD.dynamic", kSalesOnly);
    auto first = folder.Start({});
    QString firstOutput;
    ASSERT_TRUE(WaitForOutput(*first, "first screen Main shown", firstOutput)) << firstOutput.toStdString();

    QLocalServer caller;
    ASSERT_TRUE(caller.listen(folder.Path("run/caller")));
    const QStringList secondStarts[] = {{}, {"verify", folder.Path("run/caller")}};
    int activations = 0;
    for (const QStringList& arguments : secondStarts) {
        auto second = folder.Start(arguments);
        ASSERT_TRUE(second->waitForFinished(kWaitMs));
        const QString secondOutput = QString::fromUtf8(second->readAll());
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_TRUE(secondOutput.contains("another instance runs")) << secondOutput.toStdString();
        EXPECT_FALSE(secondOutput.contains("first screen"));
        EXPECT_TRUE(WaitForOutput(*first, "activated by another start", firstOutput, kWaitMs, ++activations))
            << firstOutput.toStdString();
    }
    // The verification run reports nothing when it only activated the first.
    EXPECT_FALSE(caller.waitForNewConnection(300));

    // The clients connect to a server of their own before their first screen.
    TNetSetServer server(0, NetKey(ProgramVersionInfo().FileVersion), nullptr);
    ASSERT_TRUE(server.Listening());
    folder.WriteData("CFG.dynamic", QByteArray::fromStdString(testing::SettingsFile([](TSettingsRecord& record) {
        record.serverHostName = "127.0.0.1";
    })));
    const std::map<QString, QString> port{{"ZENTOVA_TERMINAL_PORT", QString::number(server.Port())}};
    auto clientA = folder.Start({"client"}, port);
    auto clientB = folder.Start({"client"}, port);
    QString outputA, outputB;
    EXPECT_TRUE(WaitForOutput(*clientA, "first screen Login shown", outputA)) << outputA.toStdString();
    EXPECT_TRUE(WaitForOutput(*clientB, "first screen Login shown", outputB)) << outputB.toStdString();
    EXPECT_FALSE(WaitForOutput(*first, "activated by another start", firstOutput, 200, activations + 1));
    for (QProcess* process : {first.get(), clientA.get(), clientB.get()})
        Stop(*process);
}

// One data folder, one owner: a standalone terminal of another login on the same data (the
// instance guard is each login's own) is refused with who holds the folder and how to start as
// a client instead; once the holder is gone (killed), its lock is taken over.
TEST(TerminalProcessTest, AStandaloneOfAnotherLoginOnTheSameDataIsRefusedUntilTheFirstHasGone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another login can only be become by root";
    const uid_t login = static_cast<uid_t>(40000 + (::getpid() % 10000) * 4 + 3);
    TProgramFolder folder;
    folder.WriteData("BLD.dynamic", kSalesOnly);
    for (const char* path : {"", "dynamic"})
        QFile::setPermissions(folder.Path(path), QFileDevice::Permissions(0x7777));
    const QString runtime = folder.Path("run-other");
    QDir().mkpath(runtime);
    ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), login, login), 0);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto startOther = [&] {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("TMPDIR", runtime);
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + folder.Path("screens.json"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setChildProcessModifier([login] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(login) != 0 || ::setuid(login) != 0)
                ::_exit(77);
        });
        process->start(folder.Path("Zentova"), {});
        EXPECT_TRUE(process->waitForStarted(kWaitMs));
        return process;
    };

    auto first = folder.Start({});
    QString firstOutput;
    ASSERT_TRUE(WaitForOutput(*first, "first screen Main shown", firstOutput)) << firstOutput.toStdString();
    auto second = startOther();
    QString secondOutput;
    const bool refused = WaitForOutput(*second, "zentova: data folder refused: The data folder", secondOutput);
    if (!refused && second->state() == QProcess::NotRunning && second->exitCode() == 77)
        GTEST_SKIP() << "cannot become an ordinary login here";
    ASSERT_TRUE(refused) << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains("is already in use by the server or standalone terminal of the login root on "
                                      "the machine "))
        << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains("start it as a client terminal")) << secondOutput.toStdString();
    EXPECT_FALSE(secondOutput.contains("first screen")) << secondOutput.toStdString();
    Stop(*second);

    // The holder killed, the other login starts on the same data.
    Stop(*first);
    auto third = startOther();
    QString thirdOutput;
    EXPECT_TRUE(WaitForOutput(*third, "first screen Main shown", thirdOutput)) << thirdOutput.toStdString();
    Stop(*third);
}

TEST(TerminalProcessTest, ClientRestartsWithTheSameArgumentsAfterAStartUpError)
{
    TProgramFolder folder;
    folder.WriteData("BLD.dynamic", kSalesOnly);
    // A picture container that cannot be read fails any start (damaged data files do not: a
    // client goes on with what reads).
    folder.WriteStatic("LoadingRes.refc", "abc");
    const QStringList arguments{"client", "", "table \"7\""};
    auto client = folder.Start(arguments);
    QString output;
    ASSERT_TRUE(WaitForOutput(*client, "zentova: started as", output));
    // From now on the program file is a recorder: the restart runs it.
    folder.WriteRecorder("Zentova", "restarted.txt");
    const QStringList lines = folder.ReadLines("restarted.txt");
    ASSERT_EQ(lines.size(), 1 + arguments.size() - 1) << output.toStdString();
    EXPECT_EQ(QDir(lines[0]).canonicalPath(), QDir(folder.Path("")).canonicalPath());
    EXPECT_EQ(lines.mid(1), QStringList({"client", "table \"7\""}));
    ASSERT_TRUE(client->waitForFinished(kWaitMs));
    output += QString::fromUtf8(client->readAll());
    EXPECT_TRUE(output.contains("EREFCError")) << output.toStdString();
}

TEST(TerminalProcessTest, AClientThatCannotStartStopsRestartingAfterThreeFailedStartsInARow)
{
    // A picture container that cannot be read: the client fails at every start.
    const QString variable = kStartAttemptsVariable;
    struct TCase {
        const char* name;
        QString failedBefore; // empty: a first start
        QString restartedWith; // the count the restart carries; empty: no restart
    };
    const TCase cases[] = {{"first start", "", "1"}, {"second failed start", "1", "2"}, {"third failed start", "2", ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramFolder folder;
        folder.WriteData("BLD.dynamic", kSalesOnly);
        folder.WriteStatic("LoadingRes.refc", "abc");
        std::map<QString, QString> variables;
        if (!c.failedBefore.isEmpty())
            variables[variable] = c.failedBefore;
        auto client = folder.Start({"client"}, variables);
        QString output;
        ASSERT_TRUE(WaitForOutput(*client, "zentova: started as", output));
        // From now on the program file records the count its start was given.
        const QString marker = folder.Path("restarted.txt");
        QFile script(folder.Path("Zentova.new"));
        script.open(QIODevice::WriteOnly);
        script.write(("#!/bin/sh\nprintf '%s\\n' \"${" + variable + ":-none}\" > '" + marker + ".tmp'\nmv '" + marker
                      + ".tmp' '" + marker + "'\n")
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::rename(QFile::encodeName(folder.Path("Zentova.new")).constData(), QFile::encodeName(folder.Path("Zentova")).constData());
        if (!c.restartedWith.isEmpty()) {
            EXPECT_EQ(folder.ReadLines("restarted.txt"), QStringList{c.restartedWith});
            EXPECT_TRUE(client->waitForFinished(kWaitMs));
            continue;
        }
        // The last attempt shows its report, with the reason it stops, and starts nothing.
        const QString gaveUp = QString::fromStdString(GaveUpRestartingText(kMaxFailedStarts));
        EXPECT_TRUE(WaitForOutput(*client, gaveUp, output)) << output.toStdString();
        EXPECT_TRUE(output.contains("EREFCError: Container")) << output.toStdString();
        EXPECT_FALSE(client->waitForFinished(500)) << "the report is shown until the staff close it";
        EXPECT_FALSE(QFile::exists(marker));
        Stop(*client);
    }
}

// Waits for one message at `server`.
TWindowMessage ReceiveMessage(QLocalServer& server)
{
    if (!server.waitForNewConnection(kWaitMs))
        return {};
    QLocalSocket* socket = server.nextPendingConnection();
    QDeadlineTimer deadline(kWaitMs);
    while (!socket->canReadLine() && !deadline.hasExpired())
        socket->waitForReadyRead(100);
    return ParseWindowMessage(socket->readLine().toStdString());
}

TEST(TerminalProcessTest, VerificationRunReportsSuccessOrFailure)
{
    struct TCase {
        // A resource container that cannot be read fails the start.
        QByteArray LoadingPictures;
        int Report;
    };
    for (const TCase& c : {TCase{QByteArray(), 1}, TCase{QByteArray("abc"), 0}}) {
        TProgramFolder folder;
        folder.WriteData("BLD.dynamic", kSalesOnly);
        if (!c.LoadingPictures.isEmpty())
            folder.WriteStatic("LoadingRes.refc", c.LoadingPictures);
        QLocalServer caller;
        ASSERT_TRUE(caller.listen(folder.Path("run/caller")));
        auto run = folder.Start({"verify", folder.Path("run/caller")});
        const TWindowMessage report = ReceiveMessage(caller);
        EXPECT_EQ(report.Message, std::to_string(kVerifyReportMessage));
        EXPECT_EQ(report.WParam, c.Report);
        EXPECT_TRUE(run->waitForFinished(kWaitMs));
    }
}

} // namespace
} // namespace zentova
