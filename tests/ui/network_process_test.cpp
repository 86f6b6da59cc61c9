// Several terminals as processes on one shared data folder: a server terminal on its network
// screen and client terminals that sell through their real screens (tests/ui/driver). What every
// client reported as sold must be in the one sales file, numbered once each.
#include "sample_shop_road.h"

#include "printing/fake_escpos_printer.h"

#include "handheld/html_page.h"
#include "net/net_key.h"
#include "net/net_set_client.h"
#include "net/net_set_server.h"
#include "net/sync_messages.h"
#include "net/terminal_sync.h"
#include "common/test_stop.h"
#include "common/timer_scale.h"
#include "printing/escpos_printers.h"
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "sales/transaction_file.h"
#include "sales/transaction_record.h"
#include "sales/transaction_scan.h"
#include "shell/version_info.h"
#include "stock/stock_table.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/handheld_limit.h"
#include "store/settings.h"

#include "../../bench/handheld_browser.h"
#include "../../bench/stranger_flood.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentova {
namespace {

constexpr int kWaitMs = 60000;

// A free port for this test's terminal network.
int FreePort()
{
    const TNetSetServer probe(0, "", nullptr);
    return probe.Port();
}

// Turns the process (a child before it runs its program) into an ordinary login; where that is
// not allowed the child ends at once with kNoLoginExit.
constexpr int kNoLoginExit = 77;
void BecomeLogin(uid_t login)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(login) != 0 || ::setuid(login) != 0)
        ::_exit(kNoLoginExit);
}

class TDrivenTerminal {
public:
    // A descriptor limit above 0 is the process's hard and soft limit (a computer that allows
    // fewer open files than this one); a login above 0 is the user and group the process runs as.
    TDrivenTerminal(const QString& shared, int port, QStringList arguments, rlim_t descriptorLimit = 0, uid_t login = 0)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (descriptorLimit > 0 || login > 0)
            m_process.setChildProcessModifier([descriptorLimit, login] {
                if (descriptorLimit > 0) {
                    const rlimit limit{descriptorLimit, descriptorLimit};
                    ::setrlimit(RLIMIT_NOFILE, &limit);
                }
                if (login > 0)
                    BecomeLogin(login);
            });
        m_process.start(ZENTOVA_NETWORK_TERMINAL, QStringList{arguments[0], shared, QString::number(port)} + arguments.mid(1));
        EXPECT_TRUE(m_process.waitForStarted(kWaitMs));
    }
    ~TDrivenTerminal()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    // Waits for a line that starts with `prefix`; the lines read so far are kept.
    bool WaitFor(const QString& prefix, int timeoutMs = kWaitMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines << line;
                if (line.startsWith(prefix))
                    return true;
            }
            if (deadline.hasExpired() || (m_process.state() == QProcess::NotRunning && !m_process.canReadLine()))
                return false;
            m_process.waitForReadyRead(50);
        }
    }
    int Finish(int timeoutMs = kWaitMs)
    {
        WaitFor("\x01", timeoutMs);
        m_process.waitForFinished(timeoutMs);
        return m_process.state() == QProcess::NotRunning ? m_process.exitCode() : -1;
    }
    void Kill()
    {
        // A process that has ended has no id (0 would name this test's own process group).
        if (const qint64 id = m_process.processId(); id > 0 && m_process.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(id), SIGKILL);
        m_process.waitForFinished(kWaitMs);
        Poll(0);
    }
    void Stop()
    {
        m_process.write("stop\n");
        m_process.closeWriteChannel();
    }
    // Stops the process where it stands (as a hung terminal would), or lets it go on.
    void Signal(int signal) { ::kill(static_cast<pid_t>(m_process.processId()), signal); }
    // A line on the terminal's standard input: a paused or cued client goes on.
    void Cue() { Send("go"); }
    void Send(const QString& line) { m_process.write((line + "\n").toUtf8()); }
    // Takes the lines written so far, waiting at most `waitMs` for the first; true while the
    // process runs.
    bool Poll(int waitMs)
    {
        m_process.waitForReadyRead(waitMs);
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        return m_process.state() != QProcess::NotRunning;
    }
    int ExitCode() const { return m_process.exitCode(); }
    // Whether the process ended by SIGKILL (its own test stop, or a kill).
    bool Killed() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit &&
               m_process.exitCode() == SIGKILL;
    }
    // The transaction numbers this terminal reported as sold.
    std::vector<std::uint32_t> Sold() const
    {
        std::vector<std::uint32_t> numbers;
        for (const QString& line : m_lines)
            if (line.startsWith("sold "))
                numbers.push_back(line.mid(5).toUInt());
        return numbers;
    }
    const QStringList& Lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

class NetworkProcessTest : public ::testing::Test {
protected:
    NetworkProcessTest()
    {
        shared = root.path() + "/dynamic";
        QDir().mkpath(shared);
        for (const auto& [code, bytes] : testing::SampleShopFiles()) {
            QFile file(shared + "/" + QString::fromStdString(code) + ".dynamic");
            file.open(QIODevice::WriteOnly);
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        // The sales numbers of this process, so that receipt titles differ from other tests'.
        std::string header(8, '\0');
        for (int byte = 0; byte < 4; ++byte)
            header[byte] = static_cast<char>(kFirstNumber >> (8 * byte));
        QFile sales(shared + "/DAT.dynamic");
        sales.open(QIODevice::WriteOnly);
        sales.write(header.data(), 8);
        sales.close();
        store = std::make_unique<TDataStore>((root.path() + "/").toStdString(), (root.path() + "/temp").toStdString());
        TDataStore::SetCurrent(store.get());
    }
    ~NetworkProcessTest() override { TDataStore::SetCurrent(nullptr); }

    std::unique_ptr<TDrivenTerminal> StartServer()
    {
        auto server = std::make_unique<TDrivenTerminal>(shared, port, QStringList{"server"});
        EXPECT_TRUE(server->WaitFor("serving")) << server->Lines().join('\n').toStdString();
        return server;
    }
    // After its sales a client ends, or holds the token inside a payment ("hold"), or waits
    // on the sign-in screen ("wait").
    std::unique_ptr<TDrivenTerminal> StartClient(int user, int table, int sales, const QString& then = {})
    {
        QStringList arguments{"client", QString::number(user), QString::number(table), QString::number(sales)};
        if (!then.isEmpty())
            arguments << then;
        return std::make_unique<TDrivenTerminal>(shared, port, arguments);
    }
    // A splitter (`arguments`) ended at the stopping point `point` inside its payment, and the
    // sales file holding `stored` sales after it.
    void KillInsidePayment(const char* point, const QStringList& arguments, std::size_t stored)
    {
        qputenv(kTestStopVariable, point);
        TDrivenTerminal splitter(shared, port, arguments);
        qunsetenv(kTestStopVariable);
        ASSERT_TRUE(splitter.WaitFor("paying")) << splitter.Lines().join('\n').toStdString();
        splitter.Finish();
        EXPECT_TRUE(splitter.Killed()) << splitter.Lines().join('\n').toStdString();
        EXPECT_EQ(RawNumbers().first.size(), stored);
    }
    // The numbers of the sales file's records as they stand, not repaired as a read repairs
    // them, and the header's counter; the file must be whole.
    static std::pair<std::vector<std::uint32_t>, std::uint32_t> RawNumbers()
    {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(DynCompat("DAT"));
        const TTransFileScan scan = ScanTransFile(bytes, TTransExtension::Present);
        EXPECT_TRUE(scan.Intact());
        std::vector<std::uint32_t> numbers;
        transrec record;
        for (const TRecordSpan& span : scan.records) {
            ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, scan.extension, record);
            numbers.push_back(record.number);
        }
        return {numbers, scan.headerCounter};
    }
    // Every acknowledged sale once, every number once and rising in file order, and the header
    // counting on from the last.
    static void ExpectNumberedOnceInOrder(const std::vector<std::uint32_t>& sold)
    {
        const auto [numbers, counter] = RawNumbers();
        for (std::size_t i = 1; i < numbers.size(); ++i)
            EXPECT_LT(numbers[i - 1], numbers[i]) << "record " << i << " of " << numbers.size();
        ExpectStoredOnce(numbers, sold);
        if (!numbers.empty())
            EXPECT_EQ(counter, numbers.back());
    }
    // The numbers of the sales file's transactions.
    std::vector<std::uint32_t> StoredNumbers() const
    {
        std::vector<std::uint32_t> numbers;
        for (const auto& record : ReadTransArray("DAT"))
            numbers.push_back(record.number);
        return numbers;
    }
    // The quantity of an item in the stock file, over all its batches.
    static double StoredStock(const std::string& name)
    {
        TStockTable stock;
        stock.LoadStock("SCN");
        double quantity = 0;
        if (const auto index = stock.FindStock(name))
            for (const auto& batch : stock.Item(*index).Batches)
                quantity += batch.Quantity;
        return quantity;
    }
    static void ExpectStoredOnce(const std::vector<std::uint32_t>& stored, const std::vector<std::uint32_t>& sold)
    {
        const std::multiset<std::uint32_t> numbers(stored.begin(), stored.end());
        for (std::uint32_t number : numbers)
            EXPECT_EQ(numbers.count(number), 1u) << "number " << number << " stored twice";
        for (std::uint32_t number : sold)
            EXPECT_EQ(numbers.count(number), 1u) << "sale " << number << " acknowledged but not stored";
    }

    // The server terminal with its handheld server, whose port comes back in `handheldPort`; its
    // browser-ordering instances are the terminal program itself (InstanceProgram), in a program
    // folder around the shared data. None when it did not start.
    std::unique_ptr<TDrivenTerminal> StartHandheldServer(QString& handheldPort, rlim_t descriptorLimit = 0)
    {
        QFile::link(QString(ZENTOVA_DIST_DIR) + "/subroutines", root.path() + "/subroutines");
        const QString built = QString(ZENTOVA_DIST_DIR) + "/Zentova";
        const QString program = InstanceProgram();
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) != 0 &&
            !QFile::copy(built, program))
            return nullptr;
        auto server =
            std::make_unique<TDrivenTerminal>(shared, port, QStringList{"handheld-server", program}, descriptorLimit);
        if (!server->WaitFor("handheld ")) {
            ADD_FAILURE() << server->Lines().join('\n').toStdString();
            return nullptr;
        }
        handheldPort = server->Lines().last().mid(9);
        return server;
    }
    QString InstanceProgram() const { return root.path() + "/Zentova"; }
    // `login` above 0: the till runs as that login, and is skipped where it cannot.
    void PayThroughAFault(const std::function<void()>& fault, const std::function<void()>& mend,
                          const std::string& told, bool client = false, uid_t login = 0);
    void PayThroughAnUnwritableSalesFile(bool client);

    static inline const std::uint32_t kFirstNumber = static_cast<std::uint32_t>(::getpid()) * 100;
    const std::filesystem::file_time_type since = std::filesystem::file_time_type::clock::now();
    QTemporaryDir root;
    QString shared;
    std::unique_ptr<TDataStore> store;
    int port = FreePort();
};

// The titles of the finished jobs of a queue after `lastId` among `titles`, waiting until all
// of them are there. The print system turns each job into a PDF, which takes the processors for a
// while: when a build runs beside the tests, eight receipts can take more than a minute.
std::set<std::string> FinishedJobs(const char* queue, int lastId, const std::set<std::string>& titles)
{
    constexpr int kPrintWaitMs = 180000;
    std::set<std::string> finished;
    QDeadlineTimer deadline(kPrintWaitMs);
    while (finished.size() < titles.size() && !deadline.hasExpired()) {
        finished.clear();
        for (const auto& job : testing::QueueJobs(queue))
            if (job.id > lastId && titles.count(job.title) && job.state >= IPP_JSTATE_STOPPED)
                finished.insert(job.title);
        QThread::msleep(50);
    }
    return finished;
}

TEST_F(NetworkProcessTest, TwoWaitersSellAtOnceAndAKilledTokenHolderFreesTheTokenAndTheTable)
{
    const auto queued = testing::QueueJobs("Receipt");
    const int lastReceipt = queued.empty() ? 0 : queued.back().id;
    const double lagerBefore = StoredStock("Lager");
    auto server = StartServer();
    auto a = StartClient(0, 1, 4);
    auto b = StartClient(1, 2, 4);
    EXPECT_EQ(a->Finish(), 0) << a->Lines().join('\n').toStdString();
    EXPECT_EQ(b->Finish(), 0) << b->Lines().join('\n').toStdString();
    std::vector<std::uint32_t> sold = a->Sold();
    for (std::uint32_t number : b->Sold())
        sold.push_back(number);
    ASSERT_EQ(sold.size(), 8u);
    std::vector<std::uint32_t> stored = StoredNumbers();
    ASSERT_EQ(stored.size(), 8u);
    ExpectStoredOnce(stored, sold);
    // Consecutive numbers: the eight sales took eight numbers in a row.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored.back() - stored.front(), 7u);
    EXPECT_EQ(stored.front(), kFirstNumber + 1);
    // The clients' receipts were printed on the server's receipt queue.
    std::set<std::string> receipts;
    for (std::uint32_t number : sold)
        receipts.insert("Receipt " + std::to_string(number + 1));
    EXPECT_EQ(FinishedJobs("Receipt", lastReceipt, receipts), receipts);
    testing::RemoveQueuedPdfs(std::vector<std::string>(receipts.begin(), receipts.end()), since);

    // A waiter's terminal dies in the middle of a payment, holding the token and table 3.
    auto holder = StartClient(2, 3, 0, "hold");
    ASSERT_TRUE(holder->WaitFor("holding")) << holder->Lines().join('\n').toStdString();
    holder->Kill();
    // Another waiter can open that table and pay at once.
    auto after = StartClient(0, 3, 1);
    EXPECT_EQ(after->Finish(), 0) << after->Lines().join('\n').toStdString();
    ASSERT_EQ(after->Sold().size(), 1u);
    sold.push_back(after->Sold()[0]);
    stored = StoredNumbers();
    EXPECT_EQ(stored.size(), 9u);
    ExpectStoredOnce(stored, sold);

    // Closing the server screen tells a waiting client, which restarts to reconnect.
    auto waiting = StartClient(1, 4, 0, "wait");
    ASSERT_TRUE(waiting->WaitFor("connected")) << waiting->Lines().join('\n').toStdString();
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
    EXPECT_EQ(waiting->Finish(), 3);
    // Every lager the clients sold left the stock file the server keeps; the unpaid one did not.
    EXPECT_NEAR(StoredStock("Lager"), lagerBefore - 9, 1e-9);
    EXPECT_TRUE(waiting->Lines().join('\n').contains("Zentova Network Client Error: Logical server termination."))
        << waiting->Lines().join('\n').toStdString();
}

// A client's drawer hangs on the receipt printer the server drives: a cash sale on the client
// prints its receipt there and then opens the drawer, both through the server.
TEST_F(NetworkProcessTest, AClientsCashSaleOpensTheDrawerOfTheThermalPrinterOnTheServer)
{
    testing::TFakeEscPosPrinter thermal;
    {
        TSettings settings(TTerminalRole::NetworkServer);
        settings.LoadCfg();
        settings.Record().Printer(TPrinterRole::Receipt).printerName = "Thermal";
        settings.Record().networkReceiptPrinters.clear();
        settings.SaveCfg();
        TEscPosPrinters file;
        file.Put({"Thermal", TEscPosConnection::Network, thermal.Address(), kEscPosWideDots, TEscPosCutter::Cuts});
        file.Save();
    }
    auto server = StartServer();
    auto client = StartClient(0, 1, 1);
    EXPECT_EQ(client->Finish(), 0) << client->Lines().join('\n').toStdString();
    ASSERT_TRUE(thermal.WaitForJobs(2));
    const auto jobs = thermal.Jobs();
    const auto receipt = testing::DecodeEscPos(jobs[0].bytes);
    EXPECT_FALSE(receipt.picture.isNull());
    EXPECT_EQ(receipt.drawerPulses, 0);
    const auto pulse = testing::DecodeEscPos(jobs[1].bytes);
    EXPECT_TRUE(pulse.picture.isNull());
    EXPECT_EQ(pulse.drawerPulses, 1);
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
}

// A peer of the terminal network in this process: a client of the server with the terminals'
// key, which sends what it is told and counts what reaches it on a thread of its own.
class TNetworkPeer {
public:
    explicit TNetworkPeer(int port)
    {
        bool connected = false;
        m_client = std::make_unique<TNetSetClient>(port, "127.0.0.1", &connected, nullptr,
                                                   NetKey(ProgramVersionInfo().FileVersion), 1);
        EXPECT_TRUE(connected);
        m_reader = std::thread([this] {
            while (!m_stop) {
                const std::string body = m_client->PopPacket();
                if (body.empty()) {
                    SocketWaitReadable(m_client->Socket(), 10);
                    continue;
                }
                if (body.size() > 1000 * 1000)
                    ++m_large;
                else if (MessageCode(body) == TNetCode::LogicalTermination)
                    ++m_terminations;
            }
        });
    }
    ~TNetworkPeer()
    {
        m_stop = true;
        m_reader.join();
    }
    bool Send(const std::string& body) { return m_client->PushPacket(body); }
    int Large() const { return m_large; }
    int Terminations() const { return m_terminations; }

private:
    std::unique_ptr<TNetSetClient> m_client;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_large = 0;
    std::atomic<int> m_terminations = 0;
    std::thread m_reader;
};

// A terminal hangs (stopped with SIGSTOP) while a peer sends an order of over a megabyte twenty
// times a second and two waiters sell: the server never waits for the hung terminal, the others
// sell as usual, and once the hung one is owed more than its bound it is dropped like a lost
// terminal (let go on, it finds its link gone). The peer's logical termination and cut order
// reach nobody: no terminal restarts.
TEST_F(NetworkProcessTest, AStoppedTerminalHoldsUpNobodyAndAClientCannotEndTheOthers)
{
    auto server = StartServer();
    auto stopped = StartClient(2, 3, 0, "wait");
    ASSERT_TRUE(stopped->WaitFor("connected")) << stopped->Lines().join('\n').toStdString();
    stopped->Signal(SIGSTOP);
    TNetworkPeer observer(port);
    TNetworkPeer talker(port);
    ASSERT_TRUE(talker.Send(CodeMessage(TNetCode::LogicalTermination)));
    std::string cut = WriteOrder(0, ordlisttype{});
    cut.pop_back();
    ASSERT_TRUE(talker.Send(cut));
    // Two lines, each with a list of 65,535 numbers: over a megabyte, on table 8, which nobody uses.
    ordlisttype large;
    large.lines = {{1, 2, 0, {std::vector<double>(65535, 0.5)}}, {1, 2, 0, {std::vector<double>(65535, 0.25)}}};
    const std::string largeOrder = WriteOrder(7, large);
    std::atomic<bool> talking = true;
    std::thread talk([&] {
        while (talking) {
            talker.Send(largeOrder);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    const auto start = std::chrono::steady_clock::now();
    auto a = StartClient(0, 1, 4);
    auto b = StartClient(1, 2, 4);
    EXPECT_EQ(a->Finish(), 0) << a->Lines().join('\n').toStdString();
    EXPECT_EQ(b->Finish(), 0) << b->Lines().join('\n').toStdString();
    const auto selling = std::chrono::steady_clock::now() - start;
    EXPECT_LT(selling, std::chrono::seconds(45));
    // Until the hung terminal is owed well over its bound, while the others take every one.
    QDeadlineTimer deadline(kWaitMs);
    const int enough = static_cast<int>(TNetSetServer::kMaxQueuedBytes / largeOrder.size()) + 32;
    while (observer.Large() < enough && !deadline.hasExpired())
        QThread::msleep(50);
    talking = false;
    talk.join();
    EXPECT_GE(observer.Large(), enough);
    EXPECT_EQ(observer.Terminations(), 0);
    std::vector<std::uint32_t> sold = a->Sold();
    for (std::uint32_t number : b->Sold())
        sold.push_back(number);
    EXPECT_EQ(sold.size(), 8u);
    ExpectStoredOnce(StoredNumbers(), sold);
    std::vector<std::string> receipts;
    for (std::uint32_t number : sold)
        receipts.push_back("Receipt " + std::to_string(number + 1));
    testing::RemoveQueuedPdfs(receipts, since);

    // The hung terminal, let go on, finds that the server has dropped it.
    stopped->Signal(SIGCONT);
    EXPECT_EQ(stopped->Finish(), 3) << stopped->Lines().join('\n').toStdString();
    EXPECT_TRUE(stopped->Lines().join('\n').contains("Zentova Network Client Error: "));
    EXPECT_FALSE(stopped->Lines().join('\n').contains(kLogicalTermination));
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
}

TEST_F(NetworkProcessTest, ClientsReconnectToARestartedServerAndNothingAcknowledgedIsLost)
{
    auto server = StartServer();
    std::vector<std::uint32_t> sold;
    int left = 12;
    auto client = StartClient(0, 1, left);
    ASSERT_TRUE(client->WaitFor("sold")) << client->Lines().join('\n').toStdString();
    ASSERT_TRUE(client->WaitFor("sold"));
    server->Kill();
    server = StartServer();
    // The client noticed (it ends where the program restarts itself) or finished its sales
    // meanwhile; it is started again for what it had left.
    int restarts = 0;
    for (int round = 0; round < 5 && left > 0; ++round) {
        const int code = client->Finish();
        for (std::uint32_t number : client->Sold())
            sold.push_back(number);
        left -= static_cast<int>(client->Sold().size());
        if (code == 0)
            break;
        EXPECT_EQ(code, 3) << client->Lines().join('\n').toStdString();
        EXPECT_TRUE(client->Lines().join('\n').contains("Zentova Network Client Error: "));
        client = StartClient(0, 1, left);
        ++restarts;
    }
    EXPECT_GE(restarts, 1);
    EXPECT_EQ(left, 0);
    ExpectStoredOnce(StoredNumbers(), sold);
    // A sale written just as the server went away may not have been acknowledged; none is lost.
    EXPECT_GE(StoredNumbers().size(), 12u);
    std::vector<std::string> receipts;
    for (std::uint32_t number : StoredNumbers())
        receipts.push_back("Receipt " + std::to_string(number + 1));
    testing::RemoveQueuedPdfs(receipts, since);
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
}

// A waiter stops at the gratuity prompt of a payment: the token is held and the number raised
// wherever that was heard. A second terminal starts only then, so it heard nothing of it, and
// waits; the first pays, then the second sells twice: four numbers, each once, rising in the
// file's order.
TEST_F(NetworkProcessTest, ATerminalThatJoinsDuringAPaymentNumbersAfterIt)
{
    auto server = StartServer();
    auto a = StartClient(0, 1, 2, "pause");
    ASSERT_TRUE(a->WaitFor("holding")) << a->Lines().join('\n').toStdString();
    auto b = StartClient(1, 2, 2, "cue");
    ASSERT_TRUE(b->WaitFor("connected")) << b->Lines().join('\n').toStdString();
    a->Cue();
    ASSERT_TRUE(a->WaitFor("sold")) << a->Lines().join('\n').toStdString();
    b->Cue();
    EXPECT_EQ(b->Finish(), 0) << b->Lines().join('\n').toStdString();
    EXPECT_EQ(a->Finish(), 0) << a->Lines().join('\n').toStdString();
    std::vector<std::uint32_t> sold = a->Sold();
    for (std::uint32_t number : b->Sold())
        sold.push_back(number);
    ASSERT_EQ(sold.size(), 4u);
    ExpectNumberedOnceInOrder(sold);
    EXPECT_EQ(RawNumbers().first.size(), 4u);
    std::vector<std::string> receipts;
    for (std::uint32_t number : sold)
        receipts.push_back("Receipt " + std::to_string(number + 1));
    testing::RemoveQueuedPdfs(receipts, since);
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
}

// A waiter leaves a payment at its first prompt, holding the write token. The abandon time-out
// ends it, which gives the token back: the other waiter's payment, waiting for it, goes through.
// The abandoned order keeps the lager confirmed before, whose stock stays taken.
TEST_F(NetworkProcessTest, AnAbandonedPaymentEndsAndGivesTheTokenBack)
{
    const double lagerBefore = StoredStock("Lager");
    auto server = StartServer();
    auto a = StartClient(0, 1, 0, "abandon");
    ASSERT_TRUE(a->WaitFor("holding")) << a->Lines().join('\n').toStdString();
    auto b = StartClient(1, 2, 1);
    ASSERT_TRUE(a->WaitFor("abandoned")) << a->Lines().join('\n').toStdString();
    EXPECT_EQ(a->Lines().last(), "abandoned 1");
    EXPECT_EQ(b->Finish(), 0) << b->Lines().join('\n').toStdString();
    EXPECT_EQ(a->Finish(), 0);
    ASSERT_EQ(b->Sold().size(), 1u);
    ExpectNumberedOnceInOrder(b->Sold());
    EXPECT_EQ(RawNumbers().first.size(), 1u);
    testing::RemoveQueuedPdfs({"Receipt " + std::to_string(b->Sold()[0] + 1)}, since);
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
    EXPECT_NEAR(StoredStock("Lager"), lagerBefore - 2, 1e-9);
}

// A waiter moves a confirmed lager to another table: the other terminals see both tables change,
// and a table another waiter has open on a third terminal is refused.
TEST_F(NetworkProcessTest, AMoveIsSeenEverywhereAndATableOpenElsewhereIsRefused)
{
    const double lagerBefore = StoredStock("Lager");
    auto server = StartServer();
    TDrivenTerminal watcher(shared, port, QStringList{"watcher"});
    ASSERT_TRUE(watcher.WaitFor("watching")) << watcher.Lines().join('\n').toStdString();
    TDrivenTerminal opener(shared, port, QStringList{"opener", "1", "3"});
    ASSERT_TRUE(opener.WaitFor("open")) << opener.Lines().join('\n').toStdString();
    TDrivenTerminal mover(shared, port, QStringList{"mover", "0", "1"});
    ASSERT_TRUE(mover.WaitFor("confirmed")) << mover.Lines().join('\n').toStdString();
    ASSERT_TRUE(watcher.WaitFor("table 1 2 0")) << watcher.Lines().join('\n').toStdString();

    mover.Send("3");
    ASSERT_TRUE(mover.WaitFor("refused")) << mover.Lines().join('\n').toStdString();
    EXPECT_EQ(mover.Lines().last(), "refused Table 3 is open by another waiter.");
    mover.Send("2");
    ASSERT_TRUE(mover.WaitFor("moved")) << mover.Lines().join('\n').toStdString();
    ASSERT_TRUE(watcher.WaitFor("table 2 1 0")) << watcher.Lines().join('\n').toStdString();
    watcher.Poll(500);
    // The lager left table 1, and table 3 stayed the other waiter's as it was opened.
    EXPECT_TRUE(watcher.Lines().contains("table 1 1 0")) << watcher.Lines().join('\n').toStdString();
    EXPECT_EQ(watcher.Lines().filter(QRegularExpression("^table 3 ")), QStringList{"table 3 0 1"})
        << watcher.Lines().join('\n').toStdString();

    opener.Cue();
    EXPECT_EQ(opener.Finish(), 0);
    mover.Stop();
    EXPECT_EQ(mover.Finish(), 0);
    watcher.Stop();
    EXPECT_EQ(watcher.Finish(), 0);
    // Nothing was sold; the two confirmed lagers took their stock once, the move none.
    EXPECT_EQ(RawNumbers().first.size(), 0u);
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
    EXPECT_NEAR(StoredStock("Lager"), lagerBefore - 2, 1e-9);
}

// A waiter pays one of a table's two lagers alone, or both with "Cash Up Now", and the terminal is
// killed between the two writes of that payment: after its journal, before the sale (nothing is
// paid and both lagers stay), or after the sale, before the table's order without the lagers went
// out (the sale is stored once and what was not paid stays). The server settles the pair as it
// frees the lost terminal's table, so a terminal started next sees the table so, and can pay the
// rest.
TEST_F(NetworkProcessTest, ATablesPaymentKilledBetweenItsTwoWritesIsSettledBeforeTheTableIsFree)
{
    const double lagerBefore = StoredStock("Lager");
    auto server = StartServer();
    struct TCase {
        const char* point;
        bool whole;
        int table;
        std::size_t sales;
        std::size_t lines;
    };
    const TCase cases[] = {{"payment-journal", false, 1, 0, 2},
                           {"payment-sale", false, 2, 1, 1},
                           {"payment-journal", true, 3, 0, 2},
                           {"payment-sale", true, 4, 1, 0}};
    std::size_t stored = 0;
    for (const TCase& killed : cases) {
        SCOPED_TRACE(std::string(killed.point) + (killed.whole ? " whole" : " part"));
        QStringList arguments{"splitter", "0", QString::number(killed.table)};
        if (killed.whole)
            arguments << "whole";
        stored += killed.sales;
        KillInsidePayment(killed.point, arguments, stored);
        if (HasFatalFailure())
            return;

        // A table paid whole is free and empty once settled, which a watcher does not print.
        TDrivenTerminal watcher(shared, port, QStringList{"watcher"});
        const QString settled = QString("table %1 %2 -1").arg(killed.table).arg(killed.lines);
        const QRegularExpression ofTable(QString("^table %1 ").arg(killed.table));
        const auto lastOfTable = [&] {
            const QStringList lines = watcher.Lines().filter(ofTable);
            return lines.isEmpty() ? QString("table %1 0 -1").arg(killed.table) : lines.last();
        };
        ASSERT_TRUE(watcher.WaitFor(killed.lines > 0 ? settled : QString("table 1 2 -1")))
            << watcher.Lines().join('\n').toStdString();
        for (QDeadlineTimer settling(kWaitMs); lastOfTable() != settled && !settling.hasExpired();)
            watcher.Poll(50);
        watcher.Poll(300);
        EXPECT_EQ(lastOfTable(), settled) << watcher.Lines().join('\n').toStdString();
        watcher.Stop();
        EXPECT_EQ(watcher.Finish(), 0);
        EXPECT_FALSE(QFile::exists(shared + QString("/part_payment_%1.journal").arg(killed.table)));
    }
    // What stayed on each table is paid with one lager more: every confirmed lager is paid exactly
    // once.
    for (const TCase& killed : cases) {
        auto rest = StartClient(1, killed.table, 1);
        EXPECT_EQ(rest->Finish(), 0) << rest->Lines().join('\n').toStdString();
    }
    // Eight lagers confirmed and four rung up with the rests: twelve taken from stock and twelve
    // paid, in the two payments made before the kills and the four rests.
    std::size_t lagers = 0;
    const TTransArray sales = ReadTransArray("DAT");
    for (const transrec& sale : sales)
        for (const tordlistitem& line : sale.order.lines)
            lagers += line.IsItem() ? 1 : 0;
    EXPECT_EQ(sales.size(), 6u);
    EXPECT_EQ(lagers, 12u);
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
    EXPECT_NEAR(StoredStock("Lager"), lagerBefore - 12, 1e-9);
}

// On a terminal of its own, a waiter pays one of a table's two confirmed lagers with "Split Bill"
// and the terminal is killed on either side of the sale. The next start of the terminal puts on
// the table what is still to be paid (both lagers when the part was not saved, the other one when
// it was), open by the same waiter, and tells the staff what is owed; that is then paid once.
TEST_F(NetworkProcessTest, APartPaymentKilledOnATerminalOfItsOwnPutsWhatIsOwedBackOnTheTable)
{
    struct TCase {
        const char* point;
        int table;
        std::size_t sales;
        std::size_t lines;
        const char* told;
    };
    const TCase cases[] = {
        {"payment-journal", 1, 0, 2, "The part was not saved: nothing of it was paid, and the table holds all of its items: Lager, Lager ("},
        {"payment-sale", 2, 1, 1, "; the table now holds only what is still to be paid: Lager ("}};
    std::size_t stored = 0;
    for (const TCase& killed : cases) {
        SCOPED_TRACE(killed.point);
        stored += killed.sales;
        KillInsidePayment(killed.point, {"own-splitter", "0", QString::number(killed.table)}, stored);
        if (HasFatalFailure())
            return;

        TDrivenTerminal rest(shared, port, QStringList{"own-rest", "0", QString::number(killed.table)});
        ASSERT_TRUE(rest.WaitFor("table ")) << rest.Lines().join('\n').toStdString();
        EXPECT_EQ(rest.Lines().last(), QString("table %1 0").arg(killed.lines));
        const QStringList told = rest.Lines().filter(QRegularExpression("^told .*was being paid"));
        ASSERT_EQ(told.size(), 1) << rest.Lines().join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(QString("table %1 was being paid").arg(killed.table))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(killed.told)) << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith(" to pay).")) << told[0].toStdString();
        ASSERT_TRUE(rest.WaitFor("paid ")) << rest.Lines().join('\n').toStdString();
        EXPECT_EQ(rest.Finish(), 0);
        ++stored;
        EXPECT_FALSE(QFile::exists(shared + QString("/part_payment_%1.journal").arg(killed.table)));
    }
    // Every confirmed lager is paid exactly once: the two of the first table with its rest, one
    // of the second with its part and the other with its rest.
    std::size_t lagers = 0;
    const TTransArray sales = ReadTransArray("DAT");
    for (const transrec& sale : sales)
        for (const tordlistitem& line : sale.order.lines)
            lagers += line.IsItem() ? 1 : 0;
    EXPECT_EQ(sales.size(), stored);
    EXPECT_EQ(lagers, 4u);
}

// A client's sales history is open while another client sells: the visit reverses a sale and is
// saved, and the sales made meanwhile stay in the file; the reversed one is gone, its lager back.
TEST_F(NetworkProcessTest, AHistorySavedWhileAnotherTerminalSellsKeepsItsSales)
{
    const double lagerBefore = StoredStock("Lager");
    auto server = StartServer();
    auto a = StartClient(0, 1, 2);
    EXPECT_EQ(a->Finish(), 0) << a->Lines().join('\n').toStdString();
    ASSERT_EQ(a->Sold().size(), 2u);
    TDrivenTerminal history(shared, port, QStringList{"history"});
    ASSERT_TRUE(history.WaitFor("listing ")) << history.Lines().join('\n').toStdString();
    EXPECT_EQ(history.Lines().last(), "listing 2");
    auto b = StartClient(1, 2, 2);
    ASSERT_TRUE(b->WaitFor("sold")) << b->Lines().join('\n').toStdString();
    history.Cue();
    ASSERT_TRUE(history.WaitFor("reversed ")) << history.Lines().join('\n').toStdString();
    EXPECT_EQ(history.Lines().last(), "reversed " + QString::number(a->Sold()[0] + 1));
    EXPECT_EQ(b->Finish(), 0) << b->Lines().join('\n').toStdString();
    ASSERT_EQ(b->Sold().size(), 2u);
    history.Cue();
    ASSERT_TRUE(history.WaitFor("saved")) << history.Lines().join('\n').toStdString();
    EXPECT_EQ(history.Finish(), 0);
    const std::vector<std::uint32_t> kept{a->Sold()[1], b->Sold()[0], b->Sold()[1]};
    ExpectNumberedOnceInOrder(kept);
    EXPECT_EQ(RawNumbers().first, kept);
    std::vector<std::string> receipts;
    for (std::uint32_t number : {a->Sold()[0], a->Sold()[1], b->Sold()[0], b->Sold()[1]})
        receipts.push_back("Receipt " + std::to_string(number + 1));
    testing::RemoveQueuedPdfs(receipts, since);
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
    EXPECT_NEAR(StoredStock("Lager"), lagerBefore - 3, 1e-9);
}

// A terminal of its own on the data folder sells a lager with "Cash Up Now" while `fault` keeps
// its sale from being saved: the staff are told, nothing of the sale is on the disk, the till's
// stock and counter are what the disk holds, and the sale screen is usable. Once `mend` has
// put it right the same order is paid, and saved once.
void NetworkProcessTest::PayThroughAFault(const std::function<void()>& fault, const std::function<void()>& mend,
                                          const std::string& told, bool client, uid_t login)
{
    const double lagerBefore = StoredStock("Lager");
    const std::vector<std::uint8_t> stockBefore = ReadWholeFile(DynCompat("SCN"));
    // A client's server keeps the stock file.
    std::unique_ptr<TDrivenTerminal> server = client ? StartServer() : nullptr;
    TDrivenTerminal till(shared, port, QStringList{client ? "client-till" : "till", "0", "3"}, 0, login);
    if (!till.WaitFor("ready")) {
        till.Finish();
        if (login > 0 && till.ExitCode() == kNoLoginExit)
            GTEST_SKIP() << "cannot become an ordinary login here";
        FAIL() << till.Lines().join('\n').toStdString();
    }
    fault();
    till.Cue();
    ASSERT_TRUE(till.WaitFor("not saved ")) << till.Lines().join('\n').toStdString();
    EXPECT_TRUE(till.Lines().last().startsWith("not saved The sale could not be saved: " + QString::fromStdString(told)))
        << till.Lines().last().toStdString();
    ASSERT_TRUE(till.WaitFor("counter "));
    EXPECT_EQ(till.Lines().last(), "counter " + QString::number(kFirstNumber));
    ASSERT_TRUE(till.WaitFor("lager "));
    EXPECT_DOUBLE_EQ(till.Lines().last().mid(6).toDouble(), lagerBefore);
    ASSERT_TRUE(till.WaitFor("usable")) << till.Lines().join('\n').toStdString();
    // A sales file away (a folder in its place, gone) is looked at as the fault is mended.
    if (std::filesystem::is_regular_file(DynCompat("DAT"))) {
        EXPECT_TRUE(RawNumbers().first.empty());
    }
    if (!client)
        EXPECT_EQ(ReadWholeFile(DynCompat("SCN")), stockBefore);
    EXPECT_EQ(QDir(shared).entryList({"SCN.dynamic.sale-*"}, QDir::AllEntries | QDir::Hidden), QStringList());

    // The payment after the mend gets the write token again, so the failed one gave it back.
    mend();
    till.Cue();
    ASSERT_TRUE(till.WaitFor("sold ")) << till.Lines().join('\n').toStdString();
    EXPECT_EQ(till.Finish(), 0);
    if (server) {
        // Leaving, the server saves its stock: the failed sale's lager was given back to it.
        server->Stop();
        EXPECT_EQ(server->Finish(), 0) << server->Lines().join('\n').toStdString();
    }
    ExpectNumberedOnceInOrder(till.Sold());
    EXPECT_EQ(RawNumbers().first, std::vector<std::uint32_t>{kFirstNumber + 1});
    EXPECT_NEAR(StoredStock("Lager"), lagerBefore - 1, 1e-9);
    testing::RemoveQueuedPdfs({"Receipt " + std::to_string(kFirstNumber + 2)}, since);
}

void NetworkProcessTest::PayThroughAnUnwritableSalesFile(bool client)
{
    const std::string sales = DynCompat("DAT");
    // Root writes through permissions: the file is then made read-only by a mount of its own.
    const bool mounted = ::geteuid() == 0;
    const auto mended = qScopeGuard([&] {
        if (mounted)
            ::umount2(sales.c_str(), MNT_DETACH);
    });
    PayThroughAFault(
        [&] {
            if (!mounted) {
                ::chmod(sales.c_str(), 0444);
                return;
            }
            ASSERT_EQ(::mount(sales.c_str(), sales.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
            ASSERT_EQ(::mount(nullptr, sales.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
        },
        [&] {
            if (mounted)
                ::umount2(sales.c_str(), MNT_DETACH);
            else
                ::chmod(sales.c_str(), 0644);
        },
        "the data files cannot be written to", client);
}

TEST_F(NetworkProcessTest, ASaleThatFindsTheSalesFileUnwritableIsPaidOnceItIsMended)
{
    PayThroughAnUnwritableSalesFile(false);
}

// On a client the sale's stock was taken on the server as well: the failure gives it back there.
TEST_F(NetworkProcessTest, AClientsSaleThatFindsTheSalesFileUnwritableGivesTheServerItsStockBack)
{
    PayThroughAnUnwritableSalesFile(true);
}

// The sales file cannot be read when "Cash Up Now" asks it for the counter: a folder in its
// place, gone (a lost share), or closed to the till's login. The payment ends as a sale not
// saved, the till stays usable, and once the file is back the same order is paid: one sale
// stored, its lager taken once. (An I/O error proper needs a file system that makes one, which
// a test cannot mount here without FUSE tools.)
TEST_F(NetworkProcessTest, ASaleThatCannotReadTheSalesFileIsPaidOnceItIsBack)
{
    namespace fs = std::filesystem;
    constexpr uid_t kLogin = 4242;
    const std::string sales = DynCompat("DAT");
    const std::string away = sales + ".away";
    const auto putBack = [&] {
        EXPECT_TRUE(!fs::exists(sales) || fs::is_empty(sales)) << "the failed payment wrote a sales file";
        fs::remove(sales);
        fs::rename(away, sales);
    };
    const struct {
        const char* name;
        std::function<void()> fault;
        std::function<void()> mend;
        const char* told;
        uid_t login;
    } cases[] = {
        {"a folder in its place", [&] { fs::rename(sales, away); fs::create_directory(sales); }, putBack,
         "a data file could not be read", 0},
        {"gone", [&] { fs::rename(sales, away); }, putBack, "a data file is missing", 0},
        // Root reads through permissions: the till runs as an ordinary login.
        {"closed to the till's login", [&] { fs::permissions(sales, fs::perms::owner_read | fs::perms::owner_write); },
         [&] { fs::permissions(sales, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)); },
         "a data file could not be read", kLogin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.login > 0) {
            for (const QString& folder : {root.path(), shared})
                fs::permissions(folder.toStdString(), fs::perms::all);
            // Everything the earlier cases left (the backups among them) is the login's to use.
            for (const auto& entry : fs::recursive_directory_iterator(shared.toStdString()))
                fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                                  fs::perms::others_exec));
        }
        // Each case pays one lager: the file starts again with the counter alone.
        const std::vector<std::uint8_t> empty = ReadWholeFile(sales);
        PayThroughAFault(c.fault, c.mend, c.told, false, c.login);
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        QFile file(QString::fromStdString(sales));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(empty.data()), static_cast<qint64>(empty.size()));
        file.close();
        std::remove((sales + ".tail").c_str());
    }
}

// A terminal started by a login that may not read one of the data files (left by another login
// with its own permissions): the driven till sells through its real screens and the terminal
// program itself starts and names the file and its owner on its first screen; neither moves
// the file nor saves over it, so its bytes stay whole where they are.
TEST_F(NetworkProcessTest, ATerminalOfALoginThatMayNotReadADataFileNamesItAndSellsWithoutSavingOverIt)
{
    constexpr uid_t kLogin = 4242;
    namespace fs = std::filesystem;
    // The login may use the folders and every file but the ones made unreadable below.
    for (const QString& folder : {root.path(), shared})
        fs::permissions(folder.toStdString(), fs::perms::all);
    for (const auto& entry : fs::directory_iterator(shared.toStdString()))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    const auto hide = [&](const char* code) {
        const std::string path = DynCompat(code);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        return ReadWholeFile(path);
    };
    // Not damaged, only not this login's to read: it stays where it is, whole, for a start with
    // the rights (set aside, its records would be lost to that start).
    const auto keptWhole = [&](const char* code, const std::vector<std::uint8_t>& bytes) {
        const std::string path = DynCompat(code);
        EXPECT_EQ(ReadWholeFile(path), bytes) << code << " was not kept whole in place";
        EXPECT_FALSE(fs::exists(path + ".damaged")) << code << " was set aside";
    };

    // The till sells, the managers it could not read set aside.
    const std::vector<std::uint8_t> managers = hide("MSR");
    {
        TDrivenTerminal till(shared, port, {"till", "0", "1"}, 0, kLogin);
        if (!till.WaitFor("ready")) {
            till.Finish();
            if (till.ExitCode() == kNoLoginExit)
                GTEST_SKIP() << "cannot become an ordinary login here";
            FAIL() << till.Lines().join('\n').toStdString();
        }
        till.Cue();
        EXPECT_EQ(till.Finish(), 0) << till.Lines().join('\n').toStdString();
        ASSERT_EQ(till.Sold().size(), 1u) << till.Lines().join('\n').toStdString();
        EXPECT_EQ(StoredNumbers(), till.Sold());
    }
    keptWhole("MSR", managers);

    // The terminal program itself, its payment types unreadable to it.
    const std::vector<std::uint8_t> paymentTypes = hide("PAY");
    QFile::link(QString(ZENTOVA_DIST_DIR) + "/subroutines", root.path() + "/subroutines");
    const QString program = root.path() + "/Zentova";
    ASSERT_TRUE(::link(QFile::encodeName(QString(ZENTOVA_DIST_DIR) + "/Zentova").constData(),
                       QFile::encodeName(program).constData()) == 0 ||
                QFile::copy(QString(ZENTOVA_DIST_DIR) + "/Zentova", program));
    const QString runtime = root.path() + "/run";
    QDir().mkpath(runtime);
    ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), kLogin, kLogin), 0);
    fs::permissions(runtime.toStdString(), fs::perms::owner_all);
    QFile screens(root.path() + "/screens.json");
    ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
    screens.write(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    QProcess terminal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName());
    terminal.setProcessEnvironment(environment);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.setChildProcessModifier([] { BecomeLogin(kLogin); });
    terminal.start(program, {});
    ASSERT_TRUE(terminal.waitForStarted(kWaitMs));
    const auto stop = qScopeGuard([&] {
        terminal.kill();
        terminal.waitForFinished(kWaitMs);
    });
    QString output;
    // The managers and the payment types the till could not read stay unreadable in place; both
    // are named at the start, and the first of them is shown on the first screen (one alert at a
    // time, in the order the loads find them).
    const auto unreadable = [&](const char* code) {
        return "The data file \"" + QString::fromStdString(DynCompat(code)) + "\" cannot be read by this login (number " +
               QString::number(kLogin) + "): it belongs to the login root";
    };
    const QString shown = "zentova: warning shown: ";
    const auto oneShown = [&] {
        return output.contains(shown + unreadable("MSR")) || output.contains(shown + unreadable("PAY"));
    };
    QDeadlineTimer deadline(kWaitMs);
    while ((!output.contains("first screen") || !oneShown()) && !deadline.hasExpired() &&
           terminal.state() == QProcess::Running) {
        terminal.waitForReadyRead(50);
        output += QString::fromUtf8(terminal.readAll());
    }
    EXPECT_TRUE(output.contains("first screen")) << output.toStdString();
    EXPECT_TRUE(oneShown()) << output.toStdString();
    EXPECT_LT(output.indexOf("first screen"), output.indexOf(shown + "The data file")) << output.toStdString();
    EXPECT_TRUE(output.contains(unreadable("MSR"))) << output.toStdString();
    EXPECT_TRUE(output.contains(unreadable("PAY"))) << output.toStdString();
    EXPECT_FALSE(terminal.waitForFinished(500)) << "the terminal ended: " << output.toStdString();
    keptWhole("PAY", paymentTypes);
    keptWhole("MSR", managers);
}

TEST_F(NetworkProcessTest, ASaleThatFindsTheDiskFullIsPaidOnceThereIsRoom)
{
    // The data folder on a small file system of its own, with the shop's files.
    std::vector<std::pair<QString, QByteArray>> files;
    for (const QString& name : QDir(shared).entryList(QDir::Files)) {
        QFile file(shared + "/" + name);
        file.open(QIODevice::ReadOnly);
        files.emplace_back(name, file.readAll());
    }
    if (::mount("tmpfs", QFile::encodeName(shared).constData(), "tmpfs", 0, "size=8m,mode=0700") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(shared).constData(), MNT_DETACH); });
    for (const auto& [name, bytes] : files) {
        QFile file(shared + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString filler = shared + "/filler";
    PayThroughAFault(
        [&] {
            // Every byte of room taken.
            QFile file(filler);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (file.write(block) == block.size() && file.flush()) {
            }
            file.close();
        },
        [&] { QFile::remove(filler); }, "the disk is full");
}

// Three waiters sell at random on their terminals while terminals are killed (SIGKILL) at random
// moments and started again, the server once among them. Every sale a terminal reported as
// saved is in the file once, and the numbers rise in the file's order.
TEST_F(NetworkProcessTest, SalesThroughRandomKillsAndRestartsAreEachStoredOnceInOrder)
{
    const unsigned seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto server = StartServer();
    struct TTill {
        int user;
        int table;
        int left;
        std::unique_ptr<TDrivenTerminal> process;
    };
    std::vector<TTill> tills;
    for (int i = 0; i < 3; ++i) {
        tills.push_back({i, i + 1, 12, nullptr});
        tills.back().process = StartClient(i, i + 1, 12);
    }
    std::vector<std::uint32_t> sold;
    // What a till reported before it ended or was killed counts; the rest is sold by its next start.
    const auto collect = [&](TTill& till) {
        for (std::uint32_t number : till.process->Sold())
            sold.push_back(number);
        till.left -= static_cast<int>(till.process->Sold().size());
    };
    // Kills happen in the first 40 s; then every till may finish, within three minutes in all.
    QDeadlineTimer killing(40000);
    QDeadlineTimer deadline(180000);
    int kills = 0;
    bool serverKilled = false;
    for (;;) {
        bool busy = false;
        for (TTill& till : tills) {
            if (!till.process)
                continue;
            if (till.process->Poll(10)) {
                busy = true;
                continue;
            }
            collect(till);
            // Ended, restarting (3), or not connected: started just as the server went away.
            const int code = till.process->ExitCode();
            EXPECT_TRUE(code == 0 || code == 3 || !till.process->Lines().contains("connected"))
                << till.process->Lines().join('\n').toStdString();
            till.process.reset();
            if (till.left > 0 && !deadline.hasExpired()) {
                till.process = StartClient(till.user, till.table, till.left);
                busy = true;
            }
        }
        if (!busy || deadline.hasExpired())
            break;
        if (killing.hasExpired())
            continue;
        QThread::msleep(std::uniform_int_distribution<int>(50, 800)(random));
        const int pick = std::uniform_int_distribution<int>(0, 9)(random);
        if (pick == 9 && !serverKilled) {
            serverKilled = true;
            server->Kill();
            server = StartServer();
        } else if (pick < 6 && tills[static_cast<std::size_t>(pick % 3)].process) {
            TTill& till = tills[static_cast<std::size_t>(pick % 3)];
            // One that has just ended is taken care of by the next round.
            if (!till.process->Poll(0))
                continue;
            till.process->Kill();
            collect(till);
            ++kills;
            till.process = StartClient(till.user, till.table, till.left);
        }
    }
    for (TTill& till : tills) {
        EXPECT_EQ(till.left, 0) << "till " << till.user;
        EXPECT_FALSE(till.process) << "till " << till.user << " still runs";
    }
    EXPECT_GT(kills, 0);
    ExpectNumberedOnceInOrder(sold);
    // A sale saved just as its terminal was killed may not have been reported; none is lost.
    EXPECT_GE(RawNumbers().first.size(), 36u);
    std::vector<std::string> receipts;
    for (std::uint32_t number : RawNumbers().first)
        receipts.push_back("Receipt " + std::to_string(number + 1));
    testing::RemoveQueuedPdfs(receipts, since);
    server->Stop();
    EXPECT_EQ(server->Finish(), 0);
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

// The browser-ordering instances are the terminal program itself, in a program folder around the
// shared data; the program file's path.
// Anna and Ben order at once from two Chromium tabs on the sample shop; one of them cashes up.
void StartBrowser(QProcess& browser, const QString& handheldPort)
{
    browser.start("python3", {QString(ZENTOVA_TEST_DATA_DIR) + "/handheld_browser.py", handheldPort, "shop"});
}

// The processes running the program file.
std::vector<QString> ProcessesOf(const QString& program)
{
    std::vector<QString> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        entry.toInt(&number);
        if (number && QFile::symLinkTarget("/proc/" + entry + "/exe") == program)
            found.push_back(entry);
    }
    return found;
}

// A hundred browsers with new IDs at once: every one is answered at once, with the page that
// waits for its instance or with the note that every handheld is in use, and no more instances
// run than the bound of the Network Server screen allows.
TEST_F(NetworkProcessTest, AHundredNewBrowsersAtOnceStartNoMoreInstancesThanTheBound)
{
    constexpr int kBrowsers = 100;
    constexpr int kBound = 3;
    SaveHandheldLimit(DynCompat(kHandheldLimitFile), kBound);
    QString handheldPortText;
    auto started = StartHandheldServer(handheldPortText);
    ASSERT_TRUE(started);
    const QString program = InstanceProgram();
    const int handheldPort = handheldPortText.toInt();

    std::vector<bench::TBrowserPage> pages(kBrowsers);
    {
        std::vector<std::thread> browsers;
        for (int number = 0; number < kBrowsers; ++number)
            browsers.emplace_back([&, number] {
                // A hundred phones on ten addresses, as a shop's network gives them, so that no
                // address passes what the web server lets one address send at once.
                pages[static_cast<std::size_t>(number)] =
                    bench::FetchPage(handheldPort, "/browser-" + std::to_string(number) + "/", 20000,
                                     "127.0.0." + std::to_string(10 + number % 10));
            });
        for (std::thread& browser : browsers)
            browser.join();
    }
    int waiting = 0, refused = 0;
    for (const bench::TBrowserPage& page : pages) {
        EXPECT_EQ(page.status, 200) << page.html;
        if (page.title == "Initializing PDA Client")
            ++waiting;
        else if (page.html.find("All handhelds are in use, try again shortly") != std::string::npos && page.refreshSeconds > 0)
            ++refused;
    }
    EXPECT_EQ(waiting, kBound);
    EXPECT_EQ(refused, kBrowsers - kBound);
    // The instances start; never more than the bound.
    std::size_t most = 0;
    QDeadlineTimer deadline(8000);
    while (!deadline.hasExpired()) {
        most = std::max(most, ProcessesOf(program).size());
        QThread::msleep(50);
    }
    EXPECT_EQ(most, static_cast<std::size_t>(kBound));
    started->Stop();
    EXPECT_EQ(started->Finish(), 0) << started->Lines().join('\n').toStdString();
    EXPECT_TRUE(ProcessesOf(program).empty());
}

// A phone's browser over plain HTTP: follows the pages and presses their buttons.
class TPhone {
public:
    explicit TPhone(int port) : m_port(port) {}

    // From "/" past the name display to the sign-in page.
    bool Arrive()
    {
        Go("/");
        for (int step = 0; step < 120 && (m_page.title.empty() || m_page.title == "Initializing PDA Client"); ++step) {
            if (m_page.status != 200 || m_page.refreshSeconds < 0)
                return false;
            QThread::sleep(static_cast<unsigned long>(m_page.refreshSeconds));
            Go(bench::ResolveTarget(m_path, m_page.refreshURL));
        }
        return Press("computerignore", "Redirect Now") && m_page.title == "User Login";
    }
    // The PIN on the sign-in keypad, then the table: on its sales page.
    bool SignInAt(const std::string& pin, const std::string& table)
    {
        for (const char digit : pin)
            if (!Press("userid", std::string(1, digit)))
                return false;
        return m_page.title == "Table Select" && Press("table", table) && m_page.title == "Sales";
    }
    bool Press(const std::string& name, const std::string& value)
    {
        const auto target = bench::SubmitTarget(m_page, m_path, name, value);
        if (!target)
            return false;
        Go(*target);
        return m_page.status == 200;
    }
    // Follows the page's refresh (a loading page) until the page has this title.
    bool Reach(const std::string& title)
    {
        for (int step = 0; step < 60 && m_page.title != title; ++step) {
            if (m_page.status != 200 || m_page.refreshSeconds < 0)
                return false;
            QThread::sleep(static_cast<unsigned long>(m_page.refreshSeconds));
            Go(bench::ResolveTarget(m_path, m_page.refreshURL));
        }
        return m_page.title == title;
    }
    // The page the handheld is on, as a browser coming back asks for it.
    void Return() { Go(Target("")); }
    // Where a link of the browser's own goes (a throw-away segment and the query).
    std::string Target(const std::string& query) const { return bench::ResolveTarget(m_path, NewNetGUID() + query); }
    const bench::TBrowserPage& Page() const { return m_page; }

private:
    void Go(const std::string& target)
    {
        m_page = bench::FetchPage(m_port, target, 30000);
        m_path = target;
    }

    int m_port;
    std::string m_path;
    bench::TBrowserPage m_page;
};

// One phone asks sixteen times at once for a category that is not there: every request is
// answered (the failure page, or the loading page for those it no longer waits for), and another
// waiter orders from a second phone meanwhile and afterwards.
TEST_F(NetworkProcessTest, AHandheldAskingForWhatIsNotThereJamsNobody)
{
    QString handheldPortText;
    auto started = StartHandheldServer(handheldPortText);
    ASSERT_TRUE(started);
    const int handheldPort = handheldPortText.toInt();

    TPhone anna(handheldPort);
    ASSERT_TRUE(anna.Arrive()) << anna.Page().html;
    ASSERT_TRUE(anna.SignInAt("123", " 2 ")) << anna.Page().html;
    std::vector<std::future<bench::TBrowserPage>> jam;
    for (int request = 0; request < 16; ++request)
        jam.push_back(std::async(std::launch::async, [&] {
            return bench::FetchPage(handheldPort, anna.Target("?changetoselectitem=NoSuchCategory"), 40000);
        }));
    TPhone ben(handheldPort);
    ASSERT_TRUE(ben.Arrive()) << ben.Page().html;
    ASSERT_TRUE(ben.SignInAt("234", " 3 ")) << ben.Page().html;
    ASSERT_TRUE(ben.Press("changetoselectcategory", "Add Item")) << ben.Page().html;
    ASSERT_TRUE(ben.Press("changetoselectitem", "Cold Drinks")) << ben.Page().html;
    ASSERT_TRUE(ben.Press("itemadd", "Lager")) << ben.Page().html;
    EXPECT_NE(ben.Page().html.find("Lager"), std::string::npos) << ben.Page().html;
    int failed = 0;
    for (auto& request : jam) {
        const bench::TBrowserPage page = request.get();
        EXPECT_EQ(page.status, 200) << page.html;
        EXPECT_TRUE(page.title == "Request Failed" || page.title == "Loading") << page.html;
        if (page.html.find("Failed to find category: NoSuchCategory") != std::string::npos)
            ++failed;
    }
    EXPECT_GE(failed, 1);
    // Both phones go on: Ben confirms his order, Anna's next page is her sales page.
    ASSERT_TRUE(ben.Press("confirmchanges", "Confirm Changes"));
    EXPECT_EQ(ben.Page().title, "User Login");
    const bench::TBrowserPage next = bench::FetchPage(handheldPort, anna.Target("?itemnochange=No+Change"), 30000);
    EXPECT_EQ(next.title, "Sales") << next.html;

    started->Stop();
    EXPECT_EQ(started->Finish(), 0) << started->Lines().join('\n').toStdString();
}

// A waiter's phone goes away in the middle of a payment, on the payment type page or after
// choosing Cash, while its instance holds the write token. A client till that pays meanwhile
// waits no longer than the instance's sales timer (run fast here), which ends the payment; the
// waiter then signs in again from the phone and finds the table free.
TEST_F(NetworkProcessTest, APhoneThatLeavesAPaymentHoldsTheTillsBackOnlyUntilTheSalesTimer)
{
    // The instances' five minutes are six seconds.
    qputenv(kTestTimerScaleVariable, "0.02");
    QString handheldPortText;
    auto server = StartHandheldServer(handheldPortText);
    qunsetenv(kTestTimerScaleVariable);
    ASSERT_TRUE(server);
    const int handheldPort = handheldPortText.toInt();
    const struct {
        const char* leftAt;
        const char* table;
        bool choosesCash;
    } cases[] = {{"the payment type page", " 2 ", false}, {"the gratuity page after choosing Cash", " 4 ", true}};
    std::size_t sold = 0;
    TPhone phone(handheldPort);
    ASSERT_TRUE(phone.Arrive()) << phone.Page().html;
    for (const auto& left : cases) {
        SCOPED_TRACE(left.leftAt);
        ASSERT_TRUE(phone.SignInAt("123", left.table)) << phone.Page().html;
        ASSERT_TRUE(phone.Press("changetoselectcategory", "Add Item")) << phone.Page().html;
        ASSERT_TRUE(phone.Press("changetoselectitem", "Cold Drinks")) << phone.Page().html;
        ASSERT_TRUE(phone.Press("itemadd", "Lager")) << phone.Page().html;
        ASSERT_TRUE(phone.Press("cashupnow", "Cash Up Now") && phone.Reach("Payment Type")) << phone.Page().html;
        if (left.choosesCash) {
            ASSERT_TRUE(phone.Press("typeclick", "Cash") && phone.Reach("Gratuity")) << phone.Page().html;
        }

        // The phone is gone; a till pays a lager of its own.
        QElapsedTimer waited;
        waited.start();
        auto till = StartClient(1, 5, 1);
        EXPECT_EQ(till->Finish(), 0) << till->Lines().join('\n').toStdString();
        EXPECT_LT(waited.elapsed(), 30000) << "the till waited past the sales timer";
        sold += till->Sold().size();
        EXPECT_EQ(till->Sold().size(), 1u);

        phone.Return();
        ASSERT_TRUE(phone.Reach("User Login")) << phone.Page().html;
    }
    // The waiter signs in again, and the tables left are free: no lager of theirs was sold.
    ASSERT_TRUE(phone.SignInAt("123", " 2 ")) << phone.Page().html;
    EXPECT_EQ(phone.Page().html.find("Lager"), std::string::npos) << phone.Page().html;
    server->Stop();
    EXPECT_EQ(server->Finish(), 0) << server->Lines().join('\n').toStdString();
    EXPECT_EQ(RawNumbers().first.size(), sold);
}

// Two waiters order from headless Chromium at once: the server terminal's handheld server starts
// a browser-ordering instance (the terminal program as a process of its own, a client of the
// terminal network) for each browser in the order they came. One finds the other's table busy
// and keeps an order on another; the other orders with an extra, removes a line, gives a
// discount with the manager's PIN and cashes up (the pages' totals are checked by the script).
// The sale lands in the shared sales file under the waiter's name, and no instance outlives
// the server terminal.
TEST_F(NetworkProcessTest, TwoWaitersOrderFromChromiumThroughBrowserOrderingInstances)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";
    QString handheldPort;
    const auto server = StartHandheldServer(handheldPort);
    ASSERT_TRUE(server);

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    StartBrowser(browser, handheldPort);
    ASSERT_TRUE(browser.waitForFinished(kWaitMs * 3));
    const std::string output = browser.readAll().toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << output;

    // Then Anna sells a lager on a client terminal, paid the same way.
    auto terminal = StartClient(0, 6, 1);
    EXPECT_EQ(terminal->Finish(), 0) << terminal->Lines().join('\n').toStdString();

    server->Stop();
    EXPECT_EQ(server->Finish(), 0) << server->Lines().join('\n').toStdString();
    // No instance outlives the server terminal.
    EXPECT_TRUE(ProcessesOf(InstanceProgram()).empty());
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 2u) << output;
    const transrec& handheld = sales[0];
    EXPECT_EQ(handheld.user, "Anna");
    EXPECT_EQ(handheld.table, 2);
    EXPECT_EQ(handheld.paymentType, "Cash");
    EXPECT_DOUBLE_EQ(handheld.tendered, 20.0);
    EXPECT_DOUBLE_EQ(handheld.gratuity, 0.0);
    // The handheld's sale is filed as the terminal's is: the next number, and every field that
    // does not depend on what was sold the same.
    transrec fromTerminal = sales[1];
    EXPECT_EQ(fromTerminal.number, handheld.number + 1);
    EXPECT_EQ(fromTerminal.table, 5);
    fromTerminal.number = handheld.number;
    fromTerminal.table = handheld.table;
    fromTerminal.dateTime = handheld.dateTime;
    fromTerminal.order.lines = handheld.order.lines;
    EXPECT_TRUE(fromTerminal == handheld);
}

// A kitchen display in headless Chromium on the server terminal's kitchen page: a lager that a
// waiter confirms on a client terminal reaches it while it waits (the client's cards go to the
// server as their own message), and so does the lager's reversal, marked as a cancellation and
// struck on the lager's card.
TEST_F(NetworkProcessTest, ATicketConfirmedAndReversedOnAClientAppearsOnTheServersKitchenPage)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";
    TKitchenDisplayModes(DynCompat(kKitchenDisplayModesFile)).SetOutput("Bar A", TKitchenOutput::Displayed);
    auto server = std::make_unique<TDrivenTerminal>(shared, port, QStringList{"server"});
    ASSERT_TRUE(server->WaitFor("kitchen ")) << server->Lines().join('\n').toStdString();
    const QString pagesPort = server->Lines().last().mid(8);

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start("python3", {QString(ZENTOVA_TEST_DATA_DIR) + "/kitchen_browser.py", pagesPort, "Bar A", "Lager",
                              "--reversed"});
    const auto readLine = [&browser](const QString& prefix) {
        QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            while (browser.canReadLine())
                if (QString::fromUtf8(browser.readLine()).startsWith(prefix))
                    return true;
            if (browser.state() == QProcess::NotRunning)
                return false;
            browser.waitForReadyRead(50);
        }
        return false;
    };
    ASSERT_TRUE(readLine("display open")) << browser.readAll().toStdString();
    TDrivenTerminal client(shared, port, {"kitchen", "0", "5"});
    ASSERT_TRUE(client.WaitFor("confirmed")) << client.Lines().join('\n').toStdString();
    EXPECT_TRUE(readLine("seen Lager")) << browser.readAll().toStdString();
    client.Cue();
    ASSERT_TRUE(client.WaitFor("reversed")) << client.Lines().join('\n').toStdString();
    EXPECT_TRUE(readLine("marked")) << browser.readAll().toStdString();
    ASSERT_TRUE(browser.waitForFinished(kWaitMs));
    EXPECT_EQ(browser.exitCode(), 0) << browser.readAll().toStdString();
    client.Cue();
    EXPECT_EQ(client.Finish(), 0) << client.Lines().join('\n').toStdString();
    server->Stop();
    EXPECT_EQ(server->Finish(), 0) << server->Lines().join('\n').toStdString();

    // The server kept both cards in its display's file, with the client's table and waiter.
    const TKitchenDisplay display(DynCompat(kKitchenDisplayFile));
    const std::vector<TKitchenCard>& cards = display.Cards("Bar A").open;
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_FALSE(cards[0].IsCancellation());
    EXPECT_TRUE(cards[1].IsCancellation());
    for (const TKitchenCard& card : cards)
        EXPECT_EQ(card.table, "5");
    EXPECT_EQ(cards[0].items, (std::vector<TKitchenCardItem>{{"Lager", 1, {}, {}, 1, false}}));
    EXPECT_EQ(cards[1].items, (std::vector<TKitchenCardItem>{{"Lager", 1, {}}}));
}

// While strangers flood both ports with more idle and slow connections than the server could
// hold (it may open 1,024 files), two waiters order from Chromium through the handheld server
// and a waiter sells on a client terminal: every one of them is served as without the flood.
TEST_F(NetworkProcessTest, IdleAndSlowFloodsOnBothPortsKeepNobodyFromSellingOrOrdering)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";
    QString handheldPort;
    auto started = StartHandheldServer(handheldPort, 1024);
    ASSERT_TRUE(started);
    TDrivenTerminal& server = *started;

    bench::TStrangerFlood flood({port, handheldPort.toInt()}, 500, 200);
    QThread::msleep(3000); // the flood fills what the servers let it hold
    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start("python3", {QString(ZENTOVA_TEST_DATA_DIR) + "/handheld_browser.py", handheldPort, "shop"});
    const auto start = std::chrono::steady_clock::now();
    auto terminal = StartClient(0, 6, 1);
    EXPECT_EQ(terminal->Finish(), 0) << terminal->Lines().join('\n').toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_TRUE(browser.waitForFinished(kWaitMs * 3));
    const std::string output = browser.readAll().toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << output;
    EXPECT_GT(flood.Reopened(), 1000);

    server.Stop();
    EXPECT_EQ(server.Finish(), 0) << server.Lines().join('\n').toStdString();
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 2u) << output;
    std::vector<std::string> receipts;
    for (const transrec& sale : sales)
        receipts.push_back("Receipt " + std::to_string(sale.number + 1));
    testing::RemoveQueuedPdfs(receipts, since);
}

// A browser-ordering instance starts while a terminal's payment holds its number: the instance
// read the sales file's counter at its start, before that sale was in it, and numbers after it
// all the same.
TEST_F(NetworkProcessTest, ABrowserOrderingInstanceThatStartsDuringAPaymentNumbersAfterIt)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";
    QString handheldPort;
    const auto server = StartHandheldServer(handheldPort);
    ASSERT_TRUE(server);
    auto terminal = StartClient(2, 7, 1, "pause");
    ASSERT_TRUE(terminal->WaitFor("holding")) << terminal->Lines().join('\n').toStdString();

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    StartBrowser(browser, handheldPort);
    // An instance has joined (it read the counter as it started): the payment goes on.
    bool joined = false;
    while (!joined && server->WaitFor("clients "))
        joined = server->Lines().last().mid(8).toInt() >= 2;
    ASSERT_TRUE(joined) << server->Lines().join('\n').toStdString();
    terminal->Cue();
    EXPECT_EQ(terminal->Finish(), 0) << terminal->Lines().join('\n').toStdString();
    ASSERT_TRUE(browser.waitForFinished(kWaitMs * 3));
    const std::string output = browser.readAll().toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << output;
    server->Stop();
    EXPECT_EQ(server->Finish(), 0) << server->Lines().join('\n').toStdString();

    ASSERT_EQ(terminal->Sold().size(), 1u);
    ExpectNumberedOnceInOrder(terminal->Sold());
    const auto [numbers, counter] = RawNumbers();
    ASSERT_EQ(numbers.size(), 2u) << output;
    EXPECT_EQ(numbers[0], terminal->Sold()[0]);
    EXPECT_EQ(numbers[1], numbers[0] + 1) << "the handheld's sale";
    testing::RemoveQueuedPdfs({"Receipt " + std::to_string(numbers[0] + 1), "Receipt " + std::to_string(numbers[1] + 1)},
                              since);
}

} // namespace
} // namespace zentova
