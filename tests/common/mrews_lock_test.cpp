/*
 * Tests the multi-read exclusive-write lock. TMREWSFrameWork takes an explicit key for each
 * caller, and TMultiReadExclusiveWriteSynchronizer uses the calling thread's id instead. Readers
 * share the lock, and a writer excludes everyone else but may take the lock again and also read
 * under it. A sole reader may promote to writer on a non-strict lock, while a strict lock throws.
 * Errors are EMREWSFrameWorkException naming the caller, and freeing a held lock is reported
 * rather than thrown.
 */
#include "common/mrews_lock.h"
#include "common/thread.h"
#include "worker_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentova {
namespace {

using namespace std::chrono_literals;

// One operation on a lock and what it must give: "granted", "refused", "ok" or an error text.
struct Step {
    const char* operation; // "read", "write" (one attempt each), "end read", "end write"
    // The caller's identity: the same key asking again counts as the same holder.
    TLockKey key;
    std::string expected;
};

// The non-blocking CanBegin calls make a refusal return at once instead of waiting, and a lock
// error becomes its message so that the table can compare it.
std::string Apply(TMREWSFrameWork& lock, const Step& step)
{
    const std::string operation = step.operation;
    try {
        if (operation == "read")
            return lock.CanBeginRead(step.key) ? "granted" : "refused";
        if (operation == "write")
            return lock.CanBeginWrite(step.key) ? "granted" : "refused";
        if (operation == "end read")
            lock.EndRead(step.key);
        else
            lock.EndWrite(step.key);
        return "ok";
    } catch (const EMREWSFrameWorkException& error) {
        return error.what();
    }
}

TEST(MREWSLockTest, DecisionRules)
{
    struct Case {
        const char* name;
        TLockMode mode;
        std::vector<Step> steps; // every case ends with the lock free
    };
    // In the first case, once the write is granted even the former reader 1 is refused. In the
    // strict case the failed promotion leaves the read held, which is why key 2's write is still
    // refused.
    const std::vector<Case> cases = {
        {"readers share, writers wait for them",
         TLockMode::NonStrict,
         {{"read", 1, "granted"}, {"read", 2, "granted"}, {"write", 3, "refused"}, {"end read", 1, "ok"},
          {"write", 3, "refused"}, {"end read", 2, "ok"}, {"write", 3, "granted"}, {"read", 1, "refused"},
          {"write", 1, "refused"}, {"end write", 3, "ok"}, {"read", 1, "granted"}, {"end read", 1, "ok"}}},
        {"sole reader promotes when not strict",
         TLockMode::NonStrict,
         {{"read", 1, "granted"}, {"read", 2, "granted"}, {"write", 1, "refused"}, {"end read", 2, "ok"},
          {"write", 1, "granted"}, {"end write", 1, "ok"}, {"end read", 1, "ok"}}},
        {"strict lock refuses promotion and stays as it was",
         TLockMode::Strict,
         {{"read", 1, "granted"},
          {"write", 1, "Tryed to promote read to write lock, sender: 1"},
          {"write", 2, "refused"},
          {"end write", 1, "Tryed to end non-existent write lock, sender: 1"},
          {"end read", 1, "ok"},
          {"write", 1, "granted"},
          {"end write", 1, "ok"}}},
        {"writer re-enters and reads; each ended as often as taken",
         TLockMode::Strict,
         {{"write", 1, "granted"}, {"write", 1, "granted"}, {"read", 1, "granted"}, {"read", 2, "refused"},
          {"end write", 1, "ok"}, {"read", 2, "refused"}, {"end write", 1, "ok"}, {"read", 2, "granted"},
          {"end read", 1, "ok"}, {"end read", 2, "ok"},
          {"end write", 1, "Tryed to end non-existent write lock, sender: 1"},
          {"end read", 1, "Tryed to end non-existent read lock, sender: 1"}}},
        {"only the writer ends the write",
         TLockMode::NonStrict,
         {{"write", 1, "granted"}, {"end write", 2, "Tryed to end non-existent write lock, sender: 2"},
          {"end read", 1, "Tryed to end non-existent read lock, sender: 1"}, {"end write", 1, "ok"}}},
    };
    for (const Case& c : cases) {
        // A fresh lock for each case; each case ends with the lock free, so the destructor reports
        // nothing.
        TMREWSFrameWork lock(c.mode);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(Apply(lock, c.steps[i]), c.steps[i].expected) << c.name << ", step " << i;
    }
}

TEST(MREWSLockTest, MessagesNameTheCallingThread)
{
    // The synchronizer names a thread as "(Thread ID: n)" in messages and in the reader list,
    // whereas TMREWSFrameWork messages give the bare key.
    const std::string self = "(Thread ID: " + std::to_string(CurrentThread()) + ")";
    TMultiReadExclusiveWriteSynchronizer strict(TLockMode::Strict);
    try {
        strict.EndRead();
        ADD_FAILURE() << "EndRead without a read lock was accepted";
    } catch (const EMREWSFrameWorkException& error) {
        EXPECT_EQ(std::string(error.what()), "Tryed to end non-existent read lock, sender: " + self);
    }
    strict.BeginRead();
    try {
        strict.BeginWrite();
        ADD_FAILURE() << "promotion of a strict lock was accepted";
    } catch (const EMREWSFrameWorkException& error) {
        EXPECT_EQ(std::string(error.what()), "Tryed to promote read to write lock, sender: " + self);
    }
    EXPECT_EQ(strict.GetReaderList(), self);
    strict.EndRead();

    TMultiReadExclusiveWriteSynchronizer relaxed(TLockMode::NonStrict);
    // The only reader of a non-strict lock is granted the write, and must then end both the write
    // and the read.
    EXPECT_TRUE(relaxed.BeginRead());
    EXPECT_TRUE(relaxed.BeginWrite());
    relaxed.EndWrite();
    relaxed.EndRead();
}

TEST(MREWSLockTest, FreeingAHeldLockIsReported)
{
    // ReportCapture collects what the destructor reports while the lock is reset inside it.
    const auto freeAndReport = [](std::unique_ptr<TMREWSFrameWork> lock) {
        testing::ReportCapture capture;
        lock.reset();
        return capture.Reports();
    };
    auto readers = std::make_unique<TMultiReadExclusiveWriteSynchronizer>(TLockMode::NonStrict);
    readers->BeginRead(5);
    readers->BeginRead(7);
    EXPECT_EQ(freeAndReport(std::move(readers)),
              std::vector<std::string>{"EMREWSFrameWorkException: Tryed to free with read lock(s) still active, "
                                       "readers: (Thread ID: 5), (Thread ID: 7)"});

    auto writer = std::make_unique<TMREWSFrameWork>(TLockMode::NonStrict);
    // The writer's own read is not mentioned; only the active write is reported.
    writer->BeginWrite(5);
    writer->BeginRead(5);
    EXPECT_EQ(freeAndReport(std::move(writer)),
              std::vector<std::string>{
                  "EMREWSFrameWorkException: Tryed to free with write lock still active, writer: 5"});

    auto released = std::make_unique<TMREWSFrameWork>(TLockMode::NonStrict);
    released->BeginRead(5);
    released->EndRead(5);
    EXPECT_TRUE(freeAndReport(std::move(released)).empty());
}

TEST(MREWSLockTest, WaitingThreadsAreGrantedWhenTheLockIsReleased)
{
    TMultiReadExclusiveWriteSynchronizer lock(TLockMode::NonStrict);
    // First the main thread holds a read with a writer waiting, then a write with a reader
    // waiting.
    for (const bool holdWrite : {false, true}) {
        if (holdWrite)
            lock.BeginWrite();
        else
            lock.BeginRead();
        std::atomic<bool> granted{false};
        std::thread other([&] {
            // A writer waits for a reader, a reader for a writer.
            if (holdWrite) {
                lock.BeginRead();
                granted = true;
                lock.EndRead();
            } else {
                lock.BeginWrite();
                granted = true;
                lock.EndWrite();
            }
        });
        // 30 ms gives the other thread time to reach the lock, so a false flag shows that it is
        // waiting.
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(granted) << "holding write: " << holdWrite;
        if (holdWrite)
            lock.EndWrite();
        else
            lock.EndRead();
        // Joining ensures the other thread is done before granted is checked.
        other.join();
        EXPECT_TRUE(granted) << "holding write: " << holdWrite;
    }
}

TEST(MREWSLockTest, SetOccurancesKeepsTheFirstEntries)
{
    struct Case {
        std::vector<TLockKey> list;
        int count;
        std::vector<TLockKey> expected;
    };
    const std::vector<Case> cases = {
        {{5, 7, 5, 9, 5}, 1, {5, 7, 9}},
        {{5, 7, 5, 9, 5}, 0, {7, 9}},
        {{7, 5, 9}, 3, {7, 5, 9, 5, 5}},
        {{7, 9}, 2, {7, 9, 5, 5}},
        {{5, 7, 5}, 2, {5, 7, 5}},
    };
    for (const Case& c : cases) {
        std::vector<TLockKey> list = c.list;
        // SetOccurances keeps the first count entries of the key in place, removes any later ones,
        // and appends the key until count is reached: {7, 9} with count 2 gives {7, 9, 5, 5}.
        TMREWSFrameWork::SetOccurances(5, list, c.count);
        EXPECT_EQ(list, c.expected) << "count " << c.count;
        EXPECT_EQ(TMREWSFrameWork::GetOccurances(5, list), c.count);
    }
}

} // namespace
} // namespace zentova
