// What the running program does with errors nothing handled: two threads failing at once are
// both reported without waiting for each other, and on a terminal that owns the data a failure
// of background work (a page of the web server, a backup on a full disk) is reported to the
// staff while the till keeps selling. Everything runs through the program's own error handling,
// with only the final kill of the process replaced.
#include "payment_steps.h"
#include "sample_shop_road.h"
#include "terminal_fixture.h"

#include "common/error_reporter.h"
#include "common/exception.h"
#include "common/soft_error.h"
#include "common/thread_x.h"
#include "net/http_server.h"
#include "sales/transaction_file.h"
#include "shell/run_mode.h"
#include "shell/screen_flow.h"
#include "shell/ui/error_handling.h"
#include "shell/ui/main_window.h"
#include "shell/unhandled_errors.h"
#include "store/user_activity_log.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zentova {
namespace {

using testing::ChoosePaymentType;
using testing::DrivePayment;
using testing::Keypad;
using testing::SampleShopSetup;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using enum TKeypadPicture;

// Ends the test program with a message when the guarded steps have not finished in time: a
// deadlock would otherwise hold the whole test run.
class TDeadlockWatch {
public:
    explicit TDeadlockWatch(const char* what)
        : m_thread([this, what] {
              std::unique_lock lock(m_mutex);
              if (!m_finished.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; })) {
                  std::fprintf(stderr, "deadlock: %s\n", what);
                  std::_Exit(1);
              }
          })
    {
    }
    ~TDeadlockWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_thread;
};

bool OnMainThread() { return QThread::currentThread() == qApp->thread(); }

TEST(UnhandledErrorTest, AWorkerAndTheMainThreadFailingAtOnceAreBothReportedOneAfterTheOther)
{
    TUserActivityLog log;
    log.Add("ChangeScreen(Main)");
    std::mutex mutex;
    std::vector<std::string> shown;
    std::vector<std::string> ended;
    std::atomic<bool> workerReportOpen{false};
    TUnhandledErrorHandling handling = ProgramErrorHandling(ParseRunMode({}), log, [&] {
        std::lock_guard lock(mutex);
        ended.push_back(OnMainThread() ? "main" : "worker");
    });
    const auto showReport = handling.ShowReport;
    handling.ShowReport = [&, showReport](const std::string& text) {
        {
            std::lock_guard lock(mutex);
            shown.push_back(text);
        }
        if (!OnMainThread())
            workerReportOpen = true;
        return showReport(text);
    };
    InstallUnhandledErrorHandling(handling);
    // The staff close each error report as it comes up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == "errorreportdialog")
            if (auto* close = modal->findChild<QAbstractButton*>("errorclosebtn"))
                close->click();
    });
    closer.start(10);
    {
        TDeadlockWatch watch("a worker's report and the main thread's report wait for each other");
        std::thread worker([] { HandleUnhandledError({"EInOutError", "in the worker"}); });
        // The main thread is busy (no events run) until the worker's report waits for it to be
        // shown; then the main thread meets an error of its own.
        while (!workerReportOpen)
            QThread::msleep(1);
        HandleUnhandledError({"EConvertError", "on the main thread"});
        worker.join();
    }
    InstallUnhandledErrorHandling({});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "EInOutError: in the worker (UserActivityLog: ChangeScreen(Main))");
    EXPECT_EQ(shown[1], "EConvertError: on the main thread (UserActivityLog: ChangeScreen(Main))");
    EXPECT_EQ(ended, (std::vector<std::string>{"worker", "main"}));
}

// Sends one request and reads the answer until the server closes the connection.
std::string Exchange(int port, const std::string& request)
{
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", static_cast<quint16>(port));
    if (!socket.waitForConnected(5000))
        return "not connected";
    socket.write(request.data(), static_cast<qint64>(request.size()));
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.toStdString();
}

bool HasEntry(const std::vector<std::string>& entries, const std::string& start)
{
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) { return entry.rfind(start, 0) == 0; });
}

TEST(BackgroundFailureTest, AFailingPageIsReportedToTheStaffAndTheTerminalGoesOnButAMainThreadErrorEndsIt)
{
    TTerminalFixture terminal(SampleShopSetup().WithErrorHandling());
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    int port = 0;
    THTTPServer server(port, TProviderCall::OnConnectionThread, [](const std::string& target, std::string& page) {
        if (target == "/broken")
            throw EConvertError("Bad value");
        page = "<p>tables</p>";
        return true;
    });
    EXPECT_EQ(Exchange(port, "GET /broken HTTP/1.1\r\n\r\n"), "");
    const std::string failure = "Background failure: EConvertError: Bad value (TThreadX says: occurred in thread class ";
    ASSERT_TRUE(terminal.WaitUntil([&] {
        return std::any_of(terminal.Dialogs().begin(), terminal.Dialogs().end(),
                           [&](const auto& dialog) { return dialog.Title == "Warning" && dialog.Text.rfind(failure, 0) == 0; });
    })) << "no warning for the staff";
    EXPECT_TRUE(HasEntry(terminal.ActivityLog(), failure));
    EXPECT_FALSE(terminal.Ended());
    // The web server and the screens go on.
    EXPECT_NE(Exchange(port, "GET /tables HTTP/1.1\r\n\r\n").find("<p>tables</p>"), std::string::npos);
    terminal.Press("mpsalesarea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);

    // An error of the main thread is no background failure: it is reported and ends the program.
    terminal.Answer("Close");
    ReportError("EInOutError", "Disk read error");
    EXPECT_TRUE(terminal.Ended());
    EXPECT_FALSE(terminal.AnswersLeft());
}

// Background work that fails as it starts.
class TFailingWork : public TThreadX {
public:
    TFailingWork() { SetFreeOnTerminate(true); }

protected:
    void ExecuteX() override { throw EInOutError("Cannot write the report"); }
};

TEST(BackgroundFailureTest, AWarningThatCannotBeShownIsNotReportedAgain)
{
    TTerminalFixture terminal(TTerminalSetup().WithErrorHandling());
    // Showing a warning fails as a fade that cannot save its speed on a full disk would.
    std::atomic<int> attempts{0};
    SetSoftErrorAlert([&](const std::string&) {
        ++attempts;
        throw EInOutError("Cannot write the file");
    });
    StartThread<TFailingWork>();
    ASSERT_TRUE(terminal.WaitUntil([&] { return attempts > 0; }));
    // More failures would come within milliseconds, each one more warning.
    terminal.WaitUntil([&] { return attempts > 1; }, 500);
    EXPECT_EQ(attempts, 1);
    const auto entries = terminal.ActivityLog();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& entry) { return entry.rfind("Background failure: ", 0) == 0; }),
              1);
    EXPECT_FALSE(terminal.Ended());
}

// A small file system of its own for the data folder, unmounted at the end.
class TSmallDisk {
public:
    bool Mount(const QString& folder, std::uint64_t bytes)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        m_folder = folder;
        return true;
    }
    ~TSmallDisk() { Unmount(); }
    void Unmount()
    {
        if (!m_folder.isEmpty())
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        m_folder.clear();
    }

private:
    QString m_folder;
};

std::uint64_t FreeBytes(const QString& folder)
{
    struct statvfs disk {};
    ::statvfs(QFile::encodeName(folder).constData(), &disk);
    return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

TEST(BackgroundFailureTest, ABackupThatFindsTheDiskFullIsReportedAndTheNextSaleIsSaved)
{
    constexpr std::uint64_t kPage = 4096;
    constexpr std::uint64_t kRoomLeft = 256 * 1024;
    // A large data file of the shop (a long history kept under a code of its own): the backup
    // needs room for it that the disk no longer has.
    TTerminalSetup setup = SampleShopSetup().WithErrorHandling().WithData("ZZZ", std::string(1024 * 1024, 'h'));
    std::uint64_t needed = kPage; // the module profile
    for (const auto& [code, bytes] : setup.DataFiles)
        needed += (bytes.size() + kPage - 1) / kPage * kPage;
    TSmallDisk disk;
    QString dataFolder;
    bool mounted = false;
    setup.WithPreparedFolder([&](const QString& programDir) {
        dataFolder = programDir + "/dynamic";
        mounted = disk.Mount(dataFolder, needed + kRoomLeft);
    });
    std::unique_ptr<TTerminalFixture> terminal;
    // The start-up backup runs (and fails) as the main menu is first shown.
    terminal = std::make_unique<TTerminalFixture>(setup);
    if (!mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    ASSERT_FALSE(terminal->Ended());
    ASSERT_EQ(terminal->Screen(), TScreenCode::Main);
    const std::string failure = "Background failure: EInOutError: The backup could not be completed and will be "
                                "tried again at the next start: ";
    ASSERT_TRUE(terminal->WaitUntil([&] {
        return std::any_of(terminal->Dialogs().begin(), terminal->Dialogs().end(),
                           [&](const auto& dialog) { return dialog.Text.rfind(failure, 0) == 0; });
    })) << "no warning of the failed backup";
    EXPECT_TRUE(HasEntry(terminal->ActivityLog(), failure));
    EXPECT_NE(terminal->ActivityLog().back().find("No space left on device"), std::string::npos);
    // The copy cut short gave its room back.
    EXPECT_TRUE(QDir(dataFolder + "/backups").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_GE(FreeBytes(dataFolder), kRoomLeft / 2);

    // A waiter sells a lager at table 3 and it is paid at once.
    terminal->Press("mpsalesarea");
    for (const char digit : std::string("123"))
        terminal->Press(QString("log%1btn").arg(digit));
    ASSERT_EQ(terminal->Screen(), TScreenCode::Table);
    terminal->Press("tabtable3btn");
    ASSERT_EQ(terminal->Screen(), TScreenCode::Sales);
    terminal->Press("Cold Drinks");
    terminal->Press("Lager");
    const TSalePayment& payment = terminal->Main().Payment();
    ASSERT_TRUE(DrivePayment(*terminal, payment,
                             {ChoosePaymentType(payment, "Cash"), Keypad(Gratuity, {"Y"}),
                              Keypad(AmountTendered, {"1", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})},
                             [&] { terminal->Press("salcashnowbtn"); }));
    EXPECT_EQ(terminal->Screen(), TScreenCode::Login);
    EXPECT_FALSE(terminal->Ended());
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_DOUBLE_EQ(sales[0].tendered, 10);
    // The terminal's folder can only be removed once nothing is mounted in it.
    terminal.reset();
    disk.Unmount();
    QDir(QFileInfo(dataFolder).path() + "/..").removeRecursively();
}

} // namespace
} // namespace zentova
