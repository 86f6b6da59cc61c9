// What the shipper keeps in its own state folder: a cursor per shipped file (how far it has
// shipped, written atomically after each committed batch), the lock that keeps a second shipper
// of the same shop out, and the shipping state the shop's screens show.
#pragma once

#include "common/date_time.h"
#include "common/exception.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zentova {

// Another shipper already runs with this state folder.
ZENTOVA_EXCEPTION(EShipRefused, Exception);

struct TShipCursor {
    // The shipped file's inode: a file rewritten (a history saved) is a new inode.
    std::uint64_t inode = 0;
    // The end of the last shipped record, and its start (0 and 0 before the first).
    std::uint64_t offset = 0;
    std::uint64_t lastStart = 0;
    // The last shipped record's key and (repaired) number.
    std::int64_t lastKey = 0;
    std::uint32_t lastNumber = 0;
    // The pass over the whole file in progress or last done. Every record shipped is marked
    // with it; a pass that reaches the end marks whatever it did not meet as removed.
    std::uint64_t generation = 0;
    bool passComplete = false;
    std::uint64_t recordsShipped = 0;

    bool operator==(const TShipCursor&) const = default;
};

// The cursor of `fileCode` in `folder`; none when there is none yet. A cursor that does not
// read is none too: the file is then shipped again whole, which the keys make harmless.
std::optional<TShipCursor> ReadShipCursor(const std::string& folder, const std::string& fileCode);
// Replaces the cursor atomically: a crash leaves the old one or the new one.
void WriteShipCursor(const std::string& folder, const std::string& fileCode, const TShipCursor& cursor);

// What the shop's Network Server screen shows.
struct TShipStatus {
    TDateTime lastShipped = kNoDateTime;
    // Records of the shop's files not yet in the central database at the last look.
    std::uint64_t recordsBehind = 0;
    // The moment the oldest of them was written; kNoDateTime when none is behind.
    TDateTime behindSince = kNoDateTime;
    std::string lastError;
    TDateTime lastErrorAt = kNoDateTime;
    TDateTime updatedAt = kNoDateTime;

    bool operator==(const TShipStatus&) const = default;
};

std::optional<TShipStatus> ReadShipStatus(const std::string& folder);
void WriteShipStatus(const std::string& folder, const TShipStatus& status);
// The lines the screen shows: last shipped, how far behind, the last error in words.
std::string ShipStatusText(const std::optional<TShipStatus>& status, TDateTime now);

// Held while a shipper runs: a lock on "ship.lock" in the state folder, which the system frees
// when the process ends however it ends. A second shipper is refused at once.
class TShipLock {
public:
    explicit TShipLock(const std::string& folder);
    ~TShipLock();
    TShipLock(const TShipLock&) = delete;
    TShipLock& operator=(const TShipLock&) = delete;

private:
    int m_fd = -1;
};

// Writes `text` to `folder` + `name` atomically (a new file beside it, synced, renamed over).
void WriteFileAtomically(const std::string& folder, const std::string& name, const std::string& text);

} // namespace zentova
