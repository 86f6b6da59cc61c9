// The new shop's files: what counts as data, the sample restaurant and the first manager.
#include "shell/new_shop.h"

#include "store/data_store.h"
#include "store/settings.h"
#include "store/users.h"

#include <QProcess>

#include <filesystem>

namespace zentova {

namespace {

// A run of the tool that takes longer than this has hung.
constexpr int kSampleShopTimeoutMs = 120000;

} // namespace

bool IsNewShop()
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as an existing file. A
    // path whose status cannot be read counts as absent.
    for (const char* code : {"CFG", "SET", "USR", "MSR", "SCN", "DAT", "PAY"})
        if (std::filesystem::exists(std::filesystem::symlink_status(DynCompat(code), error)))
            return false;
    return true;
}

TSampleShopRun WriteSampleRestaurant(const std::string& programDir)
{
    QProcess tool;
    // Merged channels let readAll return both the tool's normal output and its error messages.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.setWorkingDirectory(QString::fromStdString(programDir));
    // The tool gets the data folder as its only argument and runs in the program folder.
    tool.start(QString::fromStdString(programDir + kSampleShopProgram),
               {QString::fromStdString(TDataStore::Current().DynamicDir())});
    TSampleShopRun run;
    if (!tool.waitForStarted()) {
        run.output = "Cannot start " + programDir + kSampleShopProgram + ": " + tool.errorString().toStdString();
        return run;
    }
    // After two minutes the tool is killed. The kill gives a crash exit, so written stays false.
    if (!tool.waitForFinished(kSampleShopTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
    }
    run.output = QString::fromLocal8Bit(tool.readAll()).trimmed().toStdString();
    // Only a normal exit with code 0 counts as written; the output is kept either way.
    run.written = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return run;
}

TFormCheck FirstManagerCheck(const std::string& name, const std::string& password)
{
    TUsers nobody;
    // The name is checked against an empty user list because no manager exists yet. A rejected
    // name is returned before the password is looked at.
    if (TFormCheck check = UserNameCheck(nobody, name); !check.Accepted())
        return check;
    if (password.empty())
        return {1, "Give the manager a password: without one, Setup is open to everybody.", kFormErrorTitle};
    TFormCheck check = CheckMPass(password);
    // CheckMPass's rejection is pinned to field 1, the password field of this form.
    if (!check.Accepted())
        check.field = 1;
    return check;
}

void CreateFirstManager(const std::string& name, std::uint16_t password)
{
    TUsers users;
    // Loading first keeps whatever MSR and CFG already hold, apart from the fields changed here.
    users.LoadMUsers();
    users.SetFirstManagerName(name);
    users.SetFirstManagerPassword(password);
    users.SaveMUsers();
    TSettings settings;
    settings.LoadCfg();
    settings.Change([](TSettingsRecord& record) { record.startupPasswordProtection = true; });
}

} // namespace zentova
