// The sample restaurant in a running terminal, and the CUPS test queues it prints on: the data
// files the sample shop tool writes, and the jobs that reach a queue during a test.
#pragma once

#include "terminal_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zentova::testing {

// The data files of the sample shop by code, as the tool writes them with these options.
inline std::map<std::string, std::string> SampleShopFiles(const QStringList& options = {})
{
    QTemporaryDir folder;
    const QString dynamic = folder.path() + "/dynamic";
    QDir().mkpath(dynamic);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QString(ZENTOVA_DIST_DIR) + "/sampleshop", QStringList(options) << dynamic);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw std::runtime_error("the sample shop tool failed: " + tool.readAll().toStdString());
    std::map<std::string, std::string> files;
    for (const QFileInfo& entry : QDir(dynamic).entryInfoList({"*.dynamic"}, QDir::Files)) {
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + entry.filePath().toStdString());
        files[entry.completeBaseName().toStdString()] = file.readAll().toStdString();
    }
    return files;
}

// A terminal on the sample shop's data files.
inline TTerminalSetup SampleShopSetup(const QStringList& options = {})
{
    TTerminalSetup setup;
    for (auto& [code, bytes] : SampleShopFiles(options))
        setup.WithData(code, std::move(bytes));
    return setup;
}

struct TQueuedJob {
    int id = 0;
    std::string title;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
};

// The jobs of a queue (finished ones too), oldest first.
inline std::vector<TQueuedJob> QueueJobs(const char* queue)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    std::vector<TQueuedJob> list;
    for (int index = 0; index < count; ++index)
        list.push_back({jobs[index].id, jobs[index].title ? jobs[index].title : "", jobs[index].state});
    cupsFreeJobs(count, jobs);
    std::sort(list.begin(), list.end(), [](const TQueuedJob& a, const TQueuedJob& b) { return a.id < b.id; });
    return list;
}

// Marks where a queue's jobs stand, and later tells which jobs came after the mark. Other tests
// print on the same queues, so the jobs are told apart by their titles.
class TQueueWatch {
public:
    explicit TQueueWatch(const char* queue) : m_queue(queue)
    {
        const auto jobs = QueueJobs(queue);
        m_lastId = jobs.empty() ? 0 : jobs.back().id;
    }
    // The titles of the jobs after the mark that start with `titlePrefix`, once `count` of them are
    // there and CUPS has finished them all (printed, or given up on), waiting while the terminal's
    // events run; a title gets " (not completed)" when CUPS did not print it.
    std::vector<std::string> FinishedTitles(const std::string& titlePrefix, std::size_t count,
                                            const TTerminalFixture& terminal) const
    {
        std::vector<TQueuedJob> jobs;
        terminal.WaitUntil(
            [&] {
                jobs = QueueJobs(m_queue);
                std::erase_if(jobs, [&](const TQueuedJob& job) {
                    return job.id <= m_lastId || job.title.rfind(titlePrefix, 0) != 0;
                });
                return jobs.size() >= count && std::all_of(jobs.begin(), jobs.end(), [](const TQueuedJob& job) {
                           return job.state >= IPP_JSTATE_STOPPED;
                       });
            },
            60000);
        std::vector<std::string> titles;
        for (const TQueuedJob& job : jobs)
            titles.push_back(job.title + (job.state == IPP_JSTATE_COMPLETED ? "" : " (not completed)"));
        return titles;
    }

private:
    const char* m_queue;
    int m_lastId = 0;
};

// Removes what CUPS-PDF wrote for these titles during the test and returns the titles it found:
// it names the file after the title with everything but letters, digits and "-" as "_".
inline std::vector<std::string> RemoveQueuedPdfs(const std::vector<std::string>& titles,
                                                 std::filesystem::file_time_type since)
{
    std::vector<std::string> found;
    const passwd* user = ::getpwuid(::geteuid());
    const std::filesystem::path folder = std::filesystem::path(user && user->pw_dir ? user->pw_dir : "/root") / "PDF";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        for (const std::string& title : titles) {
            std::string prefix = title;
            for (char& character : prefix)
                if (!std::isalnum(static_cast<unsigned char>(character)) && character != '-')
                    character = '_';
            if (name.rfind(prefix + "_", 0) == 0 && entry.last_write_time(error) >= since) {
                std::filesystem::remove(entry.path(), error);
                found.push_back(title);
            }
        }
    }
    return found;
}

} // namespace zentova::testing
