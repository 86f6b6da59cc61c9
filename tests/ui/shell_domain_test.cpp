// Run modes, the module profile, the main-menu geometry, versions, the guard's names, the
// parameter text and the error-report texts.
#include "shell/data_load_order.h"
#include "shell/error_report_text.h"
#include "shell/fade.h"
#include "shell/fade_speed.h"
#include "shell/instance_guard.h"
#include "shell/main_menu_layout.h"
#include "shell/message_endpoint.h"
#include "shell/module_profile.h"
#include "shell/power_off.h"
#include "shell/programs.h"
#include "shell/run_mode.h"
#include "shell/update_check.h"
#include "shell/version_info.h"
#include "common/exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace zentova {
namespace {

// Each case lists the arguments and the IsClient, IsHTML and IsVerify values ParseRunMode should
// set. The cases cover several points. "client" matches in any case. A second "html" still counts
// in upper case, with a trailing space or with dashes, but not with an inner space or extra
// letters. It sets IsHTML even when the first argument is not "client".
TEST(RunModeTest, DecidesTheModeFromTheArguments)
{
    struct TCase {
        std::vector<std::string> Arguments;
        bool Client, HTML, Verify;
    };
    const TCase cases[] = {
        {{}, false, false, false},
        {{"client"}, true, false, false},
        {{"CLIENT"}, true, false, false},
        {{"client2"}, false, false, false},
        {{"client", "html"}, true, true, false},
        {{"client", "HTML"}, true, true, false},
        {{"client", "html "}, true, true, false},
        {{"client", "h-t-m-l"}, true, true, false},
        {{"client", "ht ml"}, true, false, false},
        {{"client", "htmlx"}, true, false, false},
        {{"x", "html"}, false, true, false},
        {{"Verify", "/run/endpoint"}, false, false, true},
        {{"SystemFailed"}, false, false, false},
    };
    for (const TCase& c : cases) {
        const TRunMode mode = ParseRunMode(c.Arguments);
        // The parameter text built from the arguments labels every failed expectation, so a
        // failure shows which case broke.
        const std::string label = CreateParamString(c.Arguments);
        EXPECT_EQ(mode.IsClient, c.Client) << label;
        EXPECT_EQ(mode.IsHTML, c.HTML) << label;
        EXPECT_EQ(mode.IsVerify, c.Verify) << label;
    }
    // Lower-case "verify" works too, and the second argument is kept verbatim as VerifyEndpoint.
    EXPECT_EQ(ParseRunMode({"verify", "/run/endpoint"}).VerifyEndpoint, "/run/endpoint");
}

// Each test gets a temporary folder that is removed with the fixture. Write stores raw bytes in
// BLD.dynamic there and returns the path for ReadModuleProfile.
class ModuleProfileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        const std::string path = m_folder.filePath("BLD.dynamic").toStdString();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anything reads the path.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    QTemporaryDir m_folder;
};

TEST_F(ModuleProfileTest, ChecksMissingShortZeroAndValidProfiles)
{
    // A path that does not exist and a six-byte file both give Missing, so a profile needs at
    // least seven bytes.
    EXPECT_EQ(CheckModuleProfile(ReadModuleProfile(m_folder.filePath("none").toStdString())), TProfileCheck::Missing);
    EXPECT_EQ(CheckModuleProfile(ReadModuleProfile(Write(std::string(6, '\1')))), TProfileCheck::Missing);
    // Seven zero bytes are read, but with nothing enabled the check gives RemoteClient.
    EXPECT_EQ(CheckModuleProfile(ReadModuleProfile(Write(std::string(7, '\0')))), TProfileCheck::RemoteClient);
    // Inventory and reports alone still reach no server and sell nothing.
    EXPECT_EQ(CheckModuleProfile(ReadModuleProfile(Write(std::string("\0\0\1\0\1\0\0", 7)))), TProfileCheck::RemoteClient);

    // A nine-byte file with one nonzero byte among its first seven reads as a server profile with
    // one enabled module and passes the check. Bytes past the seventh do not make it fail.
    const auto server = ReadModuleProfile(Write(std::string("\x05\0\0\0\0\0\0\x09\x09", 9)));
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(server->EnabledCount(), 1);
    EXPECT_EQ(CheckModuleProfile(server), TProfileCheck::Valid);
}

TEST_F(ModuleProfileTest, WritesWhatItReads)
{
    // WriteModuleProfile stores each of the seven Enabled flags as one byte, 1 or 0, in order.
    // Reading the file back must give the same flags.
    TModuleProfile profile;
    profile.Enabled = {true, false, true, false, false, true, true};
    // Writing empty text only creates the file inside the temporary folder and gets its path.
    const std::string path = Write("");
    WriteModuleProfile(path, profile);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes, std::string("\1\0\1\0\0\1\1", 7));
    EXPECT_EQ(ReadModuleProfile(path)->Enabled, profile.Enabled);
}

TEST(MainMenuLayoutTest, PlacesOneRowPerEnabledModule)
{
    // With a base of 739x200, the first button adds 18 + 56 to the height. Each further button
    // adds its 49-pixel area, that is, 35 + 14. So one button gives 274, three give 372, and the
    // version label sits 21 above the bottom.
    const QSize base(739, 200);
    // Widths differ per module, so the area width shows whose picture was used. Module 1 gives 101
    // + 14.
    const auto pictureSize = [](int module) { return QSize(100 + module, 35); };
    TModuleProfile salesOnly;
    salesOnly.Enabled[1] = true;
    const TMainMenuLayout one = LayoutMainMenu(salesOnly, base, pictureSize);
    ASSERT_EQ(one.Buttons.size(), 1u);
    EXPECT_EQ(one.Picture, QSize(739, 200 + 18 + 56));
    EXPECT_EQ(one.Buttons[0].AreaName, "bmlab0area");
    EXPECT_EQ(one.Buttons[0].Module, 1);
    // The area is the picture grown by 7 on every side. The picture is drawn at (70,154), 7 in
    // from the area's corner (63,147).
    EXPECT_EQ(one.Buttons[0].Area, QRect(63, 147, 101 + 14, 35 + 14));
    EXPECT_EQ(one.Buttons[0].PicturePosition, QPoint(70, 154));
    EXPECT_EQ(one.VersionLabelTop, 274 - 21);

    TModuleProfile three;
    three.Enabled[0] = three.Enabled[4] = three.Enabled[6] = true;
    const TMainMenuLayout layout = LayoutMainMenu(three, base, pictureSize);
    ASSERT_EQ(layout.Buttons.size(), 3u);
    EXPECT_EQ(layout.Picture.height(), 200 + 18 + 49 + 49 + 56);
    // Area names count buttons from zero, not modules, so the third button, module 6, is
    // bmlab2area. Buttons stack 49 apart, which puts it at 147 + 98.
    EXPECT_EQ(layout.Buttons[2].AreaName, "bmlab2area");
    EXPECT_EQ(layout.Buttons[2].Module, 6);
    EXPECT_EQ(layout.Buttons[2].Area.topLeft(), QPoint(63, 147 + 98));
}

TEST(VersionTest, ComparesVersionsAsSixtyFourBitNumbers)
{
    EXPECT_EQ(VersionToNumber("1.2"), VersionToNumber("0.0.1.2"));
    EXPECT_EQ(VersionToNumber("1.2.3.4"), 0x0001000200030004ull);
    EXPECT_EQ(VersionToNumber("65535.0.0.1"), 0xFFFF000000000001ull);
    EXPECT_LT(VersionToNumber("1.0.0.9"), VersionToNumber("1.0.1.0"));
    EXPECT_EQ(VersionToNumber("1.x"), VersionToNumber("1.0"));
    EXPECT_EQ(VersionToNumber(""), 0u);
}

TEST(VersionTest, LabelJoinsTheNonEmptyTexts)
{
    EXPECT_EQ(VersionLabelText({"Zentova", "1.0.0.0", "", "(c) Shop"}), "Zentova 1.0.0.0 (c) Shop");
    EXPECT_NE(VersionLabelText(ProgramVersionInfo()).find(ProgramVersionInfo().FileVersion), std::string::npos);
}

TEST(UpdateCheckTest, BuildsTheRequestAndReadsTheAnswer)
{
    // Dots in the version become dashes, and the random character follows. ";ignore=true" is added
    // only when the last argument is true.
    EXPECT_EQ(UpdateRequestPath("1.0.2.3", 'a', false), "/cgi-bin/pos_update?version=1-0-2-3;random=a");
    EXPECT_EQ(UpdateRequestPath("1.2", '7', true), "/cgi-bin/pos_update?version=1-2;random=7;ignore=true");
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(UpdateRandomCharacter())));

    // The reply holds three CRLF-separated lines: version, description and download address.
    const std::string reply = "1.0.1\r\nSpring release\r\nhttps://updates.example/zentova-1.0.1.tar\r\n";
    const auto offer = NewerUpdate("1.0.0", reply);
    ASSERT_TRUE(offer);
    EXPECT_EQ(UpdateLinkText(*offer), "Download 1.0.1 Spring release Now!");
    EXPECT_FALSE(NewerUpdate("0.1.0.1", reply)) << "1.0.1 is 0.1.0.1 with four numbers";
    EXPECT_FALSE(NewerUpdate("1.0.0.9", reply)) << "the last number is the lowest";
    // A reply with only two lines gives no offer.
    EXPECT_FALSE(NewerUpdate("1.0.0", "2.0\nonly two lines"));
    // What arrives as the third line is opened as a web address, never run.
    EXPECT_TRUE(IsOpenableDownloadAddress(offer->DownloadAddress));
    // A shell command and a file address are both refused.
    EXPECT_FALSE(IsOpenableDownloadAddress("rm -rf /"));
    EXPECT_FALSE(IsOpenableDownloadAddress("file:///bin/sh"));
}

TEST(UpdateCheckTest, ReadsItsSettings)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("update.cfg").toStdString();
    // A missing file gives an empty Host.
    EXPECT_TRUE(LoadUpdateSettings(path).Host.empty());
    // The file holds "server host:port" and "test-machine name" lines. The test machine is matched
    // by its exact name.
    std::ofstream(path) << "server updates.shop:8080\ntest-machine LAB1\n";
    const TUpdateSettings settings = LoadUpdateSettings(path);
    EXPECT_EQ(settings.Host, "updates.shop");
    EXPECT_EQ(settings.Port, 8080);
    EXPECT_TRUE(IsTestMachine(settings, "LAB1"));
    EXPECT_FALSE(IsTestMachine(settings, "TILL1"));
    // The stream truncates, so the file now holds only a server line whose port is not a number.
    // That leaves Host empty.
    std::ofstream(path) << "server updates.shop:http\n";
    EXPECT_TRUE(LoadUpdateSettings(path).Host.empty());
}

TEST(InstanceGuardTest, DerivesTheObjectNamesFromTheIdentity)
{
    EXPECT_EQ(GuardIdentityRemainder(kProgramIdentity), "ZentovaSystemIDC57A0E4BCCE34CE8AA7DADDA17466CDF");
    // Dashes, spaces and the exact-case text "thisProgramId" are dropped. The upper-case copy is
    // kept.
    EXPECT_EQ(GuardIdentityRemainder("a-thisProgramId-b THISPROGRAMID"), "abTHISPROGRAMID");
    // Each name is a fixed 32-character prefix followed by the remainder. The 400-character
    // identity shows that names are cut to 260 characters.
    const TGuardNames names = MakeGuardNames(kProgramIdentity);
    EXPECT_EQ(names.Activate, "8E43A11714D84D7D99A095BF3CF758BEZentovaSystemIDC57A0E4BCCE34CE8AA7DADDA17466CDF");
    EXPECT_EQ(names.Stop.substr(0, 32), "F326903B6ED643DEA79D9F5BFEC2D8EB");
    EXPECT_EQ(names.Lock.substr(0, 32), "0B18B76E492943FE97072DF38ED73BDA");
    EXPECT_EQ(names.Cell.substr(0, 32), "8789854C059D4E0B86A76907CA2E3086");
    EXPECT_EQ(MakeGuardNames(std::string(400, 'x')).Cell.size(), 260u);
}

// A link planted at a guard file is not written through, whichever of the two it is.
TEST(InstanceGuardTest, GuardFilesAreNeverOpenedThroughALink)
{
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString() + "/";
    const TGuardNames names = MakeGuardNames(kProgramIdentity);
    // In each round a link named after Lock or Cell points at a file holding "precious". Check
    // must throw EInOutError and leave that file's text unchanged. The link is removed before the
    // next round.
    for (const std::string& planted : {names.Lock, names.Cell}) {
        const std::string victim = base + "victim-" + planted.substr(0, 8);
        std::ofstream(victim) << "precious";
        ASSERT_TRUE(QFile::link(QString::fromStdString(victim), QString::fromStdString(base + planted)));
        // A new guard each round keeps a failed Check from carrying state into the next one.
        TInstanceGuard guard(base, names);
        EXPECT_THROW(guard.Check("/run/endpoint-of-this-instance"), EInOutError) << planted;
        std::ifstream in(victim);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "precious") << planted;
        QFile::remove(QString::fromStdString(base + planted));
    }
    // With neither link present, the same folder and names give FirstInstance.
    TInstanceGuard guard(base, names);
    EXPECT_EQ(guard.Check("/run/endpoint-of-this-instance"), TInstanceGuard::TResult::FirstInstance);
}

// The runtime folder is used only when it is this user's own, not a link, and closed to others.
TEST(RuntimeFolderTest, TakesOnlyAPrivateFolderOfThisUser)
{
    QTemporaryDir scratch;
    const std::string root = scratch.path().toStdString();
    // The original value is restored, or unset if there was none, at the end, so later tests see
    // the environment as it was.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto useRuntime = [](const std::string& folder) { qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder)); };

    const std::string open = root + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ::chmod(open.c_str(), 0777);
    useRuntime(open);
    // The open folder is accepted, but RuntimeFolder narrows it to 0700 and returns it with a
    // trailing slash.
    EXPECT_EQ(RuntimeFolder(), open + "/");
    struct stat info {};
    ASSERT_EQ(::stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "others may no longer write in it";

    const std::string link = root + "/link";
    ASSERT_EQ(::symlink(open.c_str(), link.c_str()), 0);
    useRuntime(link);
    // A link to that same folder is not taken. The test checks only that the result differs, not
    // which folder is used instead.
    EXPECT_NE(RuntimeFolder(), link + "/");

    // Only root can give a folder to another owner, so the case of a folder owned by some other
    // user id runs only as root.
    if (::geteuid() == 0) {
        const std::string foreign = root + "/foreign";
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        useRuntime(foreign);
        EXPECT_NE(RuntimeFolder(), foreign + "/");
    }
    if (savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

TEST(ProgramsTest, CreatesTheParameterText)
{
    // Each argument is quoted and joined with spaces. An empty argument is written as "NULL", and
    // inner spaces stay inside the quotes.
    EXPECT_EQ(CreateParamString({}), "");
    EXPECT_EQ(CreateParamString({"client", "", "a b"}), "\"client\" \"NULL\" \"a b\"");
}

TEST(WindowMessageTest, ReadsWhatItWrites)
{
    // The last field contains a space, and it must survive the round trip whole.
    const TWindowMessage message{"1026", 7, "/run/user/1 x/zentova-1-a"};
    const TWindowMessage read = ParseWindowMessage(FormatWindowMessage(message));
    EXPECT_EQ(read.Message, "1026");
    EXPECT_EQ(read.WParam, 7);
    EXPECT_EQ(read.LParam, "/run/user/1 x/zentova-1-a");
    // A non-numeric second field, or a missing third field, gives an empty Message to mark the
    // text as unreadable.
    EXPECT_TRUE(ParseWindowMessage("1025 x 0\n").Message.empty());
    EXPECT_TRUE(ParseWindowMessage("1025 1\n").Message.empty());
}

TEST(ErrorReportTextTest, AppendsTheActivityLogTailedToTwentyEntries)
{
    // Entries are joined with ";".
    EXPECT_EQ(AppendActivityLog("boom", {"a", "b"}), "boom (UserActivityLog: a;b)");
    EXPECT_EQ(AppendActivityLog("boom", {}), "boom (UserActivityLog: )");
    std::vector<std::string> entries;
    for (int i = 1; i <= 23; ++i)
        entries.push_back("e" + std::to_string(i));
    // With 23 entries only the last twenty, e4 to e23, are kept, behind a "(tailed)" marker. With
    // exactly twenty, nothing is cut.
    std::string expected = "boom (UserActivityLog: (tailed) e4";
    for (int i = 5; i <= 23; ++i)
        expected += ";e" + std::to_string(i);
    EXPECT_EQ(AppendActivityLog("boom", entries), expected + ")");
    entries.resize(20);
    EXPECT_EQ(AppendActivityLog("x", entries).find("(tailed)"), std::string::npos);
}

TEST(ErrorReportTextTest, DescribesCaughtErrors)
{
    // Text joins the class name and the message with ": ".
    EXPECT_EQ(DescribeError(std::make_exception_ptr(EInOutError("Read beyond end of file"))).Text(),
              "EInOutError: Read beyond end of file");
    // A thrown value that is not an exception object and a null pointer both get the class name
    // ObjectlessException.
    EXPECT_EQ(DescribeError(std::make_exception_ptr(42)).ClassName, "ObjectlessException");
    EXPECT_EQ(DescribeError(nullptr).ClassName, "ObjectlessException");
}

TEST(DataLoadOrderTest, RunsLoadersInTheFixedOrderWhateverThePluggingOrder)
{
    // Loaders run in TLoadStep order, not plugging order. Loaders at the same step keep their
    // plugging order, CFG before colour.
    TDataLoadOrder order;
    std::vector<std::string> ran;
    order.Plug(TLoadStep::PaymentTypes, "PAY", [&] { ran.push_back("PAY"); });
    order.Plug(TLoadStep::Settings, "CFG", [&] { ran.push_back("CFG"); });
    order.Plug(TLoadStep::Settings, "colour", [&] { ran.push_back("colour"); });
    order.Plug(TLoadStep::FadeSpeed, "PER", [&] { ran.push_back("PER"); });
    int before = 0;
    order.Run([&] { ++before; });
    EXPECT_EQ(ran, (std::vector<std::string>{"PER", "CFG", "colour", "PAY"}));
    // Names lists loaders in run order, and the callback passed to Run is called once per loader,
    // four times here.
    EXPECT_EQ(order.Names(), ran);
    EXPECT_EQ(before, 4);
}

TEST(FadeSpeedTest, LoadsDefaultsShortFilesAndWhatWasSaved)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("PER.dynamic").toStdString();
    // With no file, the speed is the default 6.0.
    EXPECT_EQ(LoadFadeSpeed(path).Speed, 6.0);
    const double speed = 7.25;
    // The double is written in the machine's own byte layout. That is the raw form LoadFadeSpeed
    // reads, and a file with no choice byte reads as Automatic.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(&speed), sizeof speed);
    EXPECT_EQ(LoadFadeSpeed(path).Speed, 7.25);
    EXPECT_EQ(LoadFadeSpeed(path).Choice, TFadeChoice::Automatic);
    // SaveFadeSpeed stores the choice as well, so it survives a reload.
    SaveFadeSpeed(path, {9.5, TFadeChoice::Instantaneous});
    EXPECT_EQ(LoadFadeSpeed(path).Choice, TFadeChoice::Instantaneous);
}

TEST(FadeSpeedTest, ADamagedFileIsReadWithinTheTuningRange)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("PER.dynamic").toStdString();
    // Each case stores a double and one choice byte. Speeds are held between 1 and 255, and NaN
    // falls back to 6.0. Bytes 0, 1 and 2 read as Automatic, VeryFast and Instantaneous, and any
    // other byte reads as Automatic.
    const struct {
        double stored;
        std::uint8_t choice;
        double speed;
        TFadeChoice readChoice;
    } cases[] = {
        {0.01, 1, 1.0, TFadeChoice::VeryFast},
        {-6.0, 2, 1.0, TFadeChoice::Instantaneous},
        {1e300, 0, 255.0, TFadeChoice::Automatic},
        {std::numeric_limits<double>::quiet_NaN(), 0, 6.0, TFadeChoice::Automatic},
        {12.5, 9, 12.5, TFadeChoice::Automatic},
    };
    for (const auto& c : cases) {
        // Each failure in this round is printed with the stored value.
        SCOPED_TRACE(c.stored);
        // Truncating means each round starts from an empty file.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(&c.stored), sizeof c.stored);
        file.put(static_cast<char>(c.choice));
        file.close();
        const TFadeSpeed read = LoadFadeSpeed(path);
        EXPECT_EQ(read.Speed, c.speed);
        EXPECT_EQ(read.Choice, c.readChoice);
        // Every fade read so moves the opacity, however small the window.
        EXPECT_GE(FadeChange(FadeStep(1, 1, read.Choice, false), read.Speed), 1);
    }
}

TEST(PowerOffTest, TheCommandIsTheSettingsFirstLineElseTheDefault)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("poweroff.cfg").toStdString();
    const std::vector<std::string> fallback{"systemctl", "poweroff"};
    EXPECT_EQ(LoadPowerOffCommand(path), fallback);
    SavePowerOffCommand(path, "\"/opt/power tools/off\" --now");
    EXPECT_EQ(LoadPowerOffCommand(path), (std::vector<std::string>{"/opt/power tools/off", "--now"}));
    // A file holding only a comment and a blank line falls back to the default.
    std::ofstream(path) << "# nothing but a comment\n   \n";
    EXPECT_EQ(LoadPowerOffCommand(path), fallback);
    // Saving an empty command deletes the file instead of writing an empty line.
    SavePowerOffCommand(path, "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

} // namespace
} // namespace zentova
