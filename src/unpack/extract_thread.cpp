// Unpacking the carried files and starting the carried program.
#include "unpack/extract_thread.h"

#include "common/refc_paths.h"
#include "common/run_program.h"
#include "common/stream.h"
#include "common/user_temp_folder.h"
#include "unpack/extract_log.h"
#include "unpack/self_extracting_file.h"

#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentova {

namespace fs = std::filesystem;

namespace {

uint32_t ReadUInt32(TStream& stream)
{
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    // Little-endian: bytes 01 02 00 00 give 513. The top byte is widened to uint32 before the
    // 24-bit shift so a value of 0x80 or more does not reach int's sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

std::string ReadBytes(TStream& stream, int64_t count, int64_t archiveEnd)
{
    // Measured against what is left before the trailer, so a damaged size neither reads the
    // trailer as data nor sizes a string larger than the file holds.
    if (count > archiveEnd - stream.GetPosition())
        throw EExtractError(kFormatErrorMessage);
    std::string bytes(static_cast<size_t>(count), '\0');
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// A new file that never follows a link someone placed where it is to go.
class TNewFile {
public:
    explicit TNewFile(const std::string& path) : m_path(path)
    {
        // O_TRUNC empties a file already there; O_NOFOLLOW makes the open fail when the final name
        // is a symbolic link.
        m_handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_handle < 0)
            throw EFOpenError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    }
    ~TNewFile()
    {
        if (m_handle >= 0)
            ::close(m_handle);
    }
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    void Write(const std::string& bytes)
    {
        // write may take fewer bytes than asked, so the loop resumes after what was written; an
        // interrupted call is retried, and 0 or an error raises EWriteError.
        for (size_t written = 0; written < bytes.size();) {
            const ssize_t step = ::write(m_handle, bytes.data() + written, bytes.size() - written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                Fail();
            written += static_cast<size_t>(step);
        }
    }
    void Close()
    {
        // The handle is cleared before close so that, even when close fails and Fail throws, the
        // destructor never closes it a second time.
        const int handle = m_handle;
        m_handle = -1;
        if (::close(handle) != 0)
            Fail();
    }

private:
    [[noreturn]] void Fail() const
    {
        throw EWriteError("Cannot write file \"" + m_path + "\". " + std::strerror(errno));
    }

    std::string m_path;
    int m_handle = -1;
};

std::string GuidName()
{
    // A random 128-bit id as 32 upper-case hex digits without braces or hyphens, used as a
    // candidate folder name.
    return QUuid::createUuid().toString(QUuid::Id128).toUpper().toStdString();
}

// Takes the lock of an extraction folder (opened relative to it, never through a link); -1 when
// there is no lock file or another run holds it.
int LockExtraction(int folder)
{
    const int handle = ::openat(folder, kExtractionLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return -1;
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        return -1;
    }
    return handle;
}

} // namespace

void RemoveAbandonedExtractions(const std::string& userTemp)
{
    std::error_code error;
    // Given an error_code, a missing or unreadable temp folder yields no entries rather than an
    // exception.
    for (const auto& entry : fs::directory_iterator(userTemp, error)) {
        // is_directory follows links, so the is_symlink test is what keeps a link to a folder out.
        if (!entry.is_directory(error) || entry.is_symlink(error))
            continue;
        const int folder = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        // Only folders whose lock file exists and is free are removed; a folder without that file,
        // or one a live run or its program still holds, stays.
        const int lock = LockExtraction(folder);
        ::close(folder);
        if (lock < 0)
            continue;
        // Held while the folder goes, so that no run takes it up meanwhile; remove_all removes
        // links, never what they name.
        fs::remove_all(entry.path(), error);
        ::close(lock);
    }
}

TExtractThread::TExtractThread(TExtractOptions options, TExtractHooks hooks)
    : m_options(std::move(options)), m_hooks(std::move(hooks))
{
}

TExtractThread::~TExtractThread()
{
    WaitFor();
    // The lock is released only after WaitFor returns, so the folder counts as in use for the
    // whole run.
    if (m_lock >= 0)
        ::close(m_lock);
}

void TExtractThread::Run()
{
    try {
        Extract();
    } catch (const std::exception& error) {
        // Any failure removes the partly filled temporary folder; the log lies outside it and
        // survives.
        if (!m_tempDir.empty()) {
            std::error_code ignored;
            fs::remove_all(m_tempDir, ignored);
        }
        if (m_hooks.failed)
            m_hooks.failed(error.what());
    }
    if (m_hooks.finished)
        m_hooks.finished();
}

void TExtractThread::MarkInUse(const std::string& folder)
{
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        throw EExtractError("Cannot open the folder \"" + folder + "\". " + std::strerror(errno));
    // Locked before it gets its name, so that another run never finds it unlocked. Not closed on
    // starting a program: the carried program keeps the folder marked in use should this
    // process be killed while it runs.
    const std::string unnamed = std::string(kExtractionLockName) + ".new";
    // O_EXCL under the temporary name means only this run owns the file; unlike the other handles
    // here it has no O_CLOEXEC, so the started program inherits it.
    m_lock = ::openat(handle, unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    const bool locked = m_lock >= 0 && ::flock(m_lock, LOCK_EX | LOCK_NB) == 0
                        && ::renameat(handle, unnamed.c_str(), handle, kExtractionLockName) == 0;
    // errno is saved before close, which may change it, so the message names the error of the
    // failing step.
    const int error = errno;
    ::close(handle);
    if (!locked)
        throw EExtractError("Cannot lock the folder \"" + folder + "\". " + std::strerror(error));
}

void TExtractThread::Extract()
{
    const std::string programFolder = fs::path(m_options.ownPath).parent_path().string();
    // A lambda so the per-user temp folder is worked out only when asked: the log asks for it only
    // when its first place fails.
    auto userTemp = [&] { return PerUserTempFolder(programFolder, m_options.tempBase); };

    TExtractLog log(m_options.ownPath, userTemp);
    m_logPath = log.Path();
    // The log must carry the failure too, so every error passes through here before it leaves.
    try {
        log.Add("Starting Log...");
        log.Add("CheckSumSize is " + std::to_string(kCarrierChecksumSize));

        // What a killed run left behind goes first.
        RemoveAbandonedExtractions(userTemp());
        m_tempDir = MakeUnusedFolder(userTemp(), GuidName);
        log.Add("Using temporery directory: " + m_tempDir);
        // m_tempDir ends with a separator (the main file name is appended to it directly); the
        // folder path drops that last character.
        const std::string folder = m_tempDir.substr(0, m_tempDir.size() - 1);
        MarkInUse(folder);

        TFileStream exe(m_options.ownPath, TFileMode::OpenRead);
        log.Add("Stream from exe opened.");
        const int64_t size = exe.GetSize();
        if (size < kCarrierTrailerSize)
            throw EExtractError(kFormatErrorMessage);
        // Read from the end: the trailer starts at archiveEnd with a 4-byte jump back. E.g.
        // archiveEnd 900, jumpBack 300: after the read the position is 904, and the seek moves 304
        // back to 600, where the file count stands.
        const int64_t archiveEnd = size - kCarrierTrailerSize;
        exe.SetPosition(archiveEnd);
        log.Add("Set position to: " + std::to_string(exe.GetPosition()));
        const uint32_t jumpBack = ReadUInt32(exe);
        log.Add("Read JumpBack = " + std::to_string(jumpBack));
        if (jumpBack > archiveEnd)
            throw EExtractError(kFormatErrorMessage);
        exe.Seek(-static_cast<int64_t>(jumpBack) - 4, TSeekOrigin::Current);
        log.Add("Set position to: " + std::to_string(exe.GetPosition()));
        const uint32_t fileCount = ReadUInt32(exe);
        log.Add("FileCount is " + std::to_string(fileCount));

        std::set<std::string> unpacked;
        for (uint32_t i = 0; i < fileCount; ++i) {
            log.Add("Start reading file " + std::to_string(i) + " now.");
            const std::string name = ShortStringText(ReadBytes(exe, kShortStringSize, archiveEnd));
            log.Add("Read file name: " + name);
            const uint32_t stored = ReadUInt32(exe);
            log.Add("Read file size: " + std::to_string(stored));
            const std::string target = EntryTargetPath(folder, name);
            const std::string targetFolder = fs::path(target).parent_path().string();
            log.Add("Forcing directory: " + targetFolder);
            fs::create_directories(targetFolder);
            log.Add("Opening file stream to: " + target);
            // The output file is created before the packed bytes are read and unpacked, so a
            // failure there leaves an empty file that Run removes with the folder.
            TNewFile output(target);
            log.Add("File stream opened.");
            log.Add("Currently at position: " + std::to_string(exe.GetPosition()));
            log.Add("Decompressing...");
            const std::string plain = UnpackEntryData(ReadBytes(exe, stored, archiveEnd));
            output.Write(plain);
            unpacked.insert(target);
            log.Add("Decompression complete with output file size = " + std::to_string(plain.size()));
            log.Add("Closing stream to " + target);
            output.Close();
            log.Add("Finished reading file " + std::to_string(i));
            if (m_hooks.progress)
                m_hooks.progress(static_cast<int>(std::lround((i + 1) * 100.0 / fileCount)));
        }

        log.Add("Reading main file name now.");
        const std::string mainField = ReadBytes(exe, kShortStringSize, archiveEnd);
        const std::string mainFile = ShortStringText(mainField);
        // The last byte of the main-name field, when not 0, asks for this program's own path as
        // the one argument.
        const bool passOwnPath = mainField.back() != 0;
        log.Add("Main file name is: " + mainFile);
        log.Add("Closing stream from exe.");
        log.Add("Stream from exe closed.");

        if (!mainFile.empty()) {
            // Only a file that came out of this archive is ever started.
            const std::string program = EntryTargetPath(folder, mainFile);
            if (!unpacked.count(program))
                throw EExtractError("The program to start is not among the unpacked files: " + mainFile);
            if (m_hooks.hideWindow)
                m_hooks.hideWindow();
            log.Add("Running program: " + m_tempDir + mainFile + " with ParsePath = " +
                    (passOwnPath ? "True" : "False"));
            ::chmod(program.c_str(), 0700);
            std::vector<std::string> arguments;
            if (passOwnPath)
                arguments.push_back(m_options.ownPath);
            try {
                // Runs in the program's own folder; an EInOutError from starting it becomes an
                // EExtractError like every other failure here.
                m_programExitCode = RunProgramAndWait(program, arguments, fs::path(program).parent_path().string());
            } catch (const EInOutError& error) {
                throw EExtractError(error.what());
            }
            log.Add("Program ended with exit code " + std::to_string(m_programExitCode));
            // A program ended by a signal never finished its work: that is a failure of its own.
            if (m_programExitCode < 0)
                throw EExtractError("The program " + mainFile + " was ended before it finished.");
        }

        log.Add("Deleting temporery directory.");
        // The throwing overload: a failed removal reaches the catch below, is logged, and Run then
        // tries again without throwing.
        fs::remove_all(m_tempDir);
        log.Add("End of Log");
    } catch (const std::exception& error) {
        log.Add(error.what());
        throw;
    }
}

} // namespace zentova
