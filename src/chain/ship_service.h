// The shipper as a service: passes one after another, a lost central database waited for with
// growing pauses, the shipping state written for the shop's screens, and the claim on the shop
// that keeps a second shipper (on any computer) from shipping for it at the same time.
#pragma once

#include "chain/record_shipper.h"

#include <atomic>
#include <memory>
#include <vector>

namespace zentova {

// Holds the central database's lock of one shop for as long as the connection lives. False
// when another connection holds it.
bool ClaimShop(TPgConnection& connection, const std::string& shopId);

enum class TShipRun { Once, UntilStopped };

class TShipService {
public:
    explicit TShipService(TShipSettings settings);

    // Ships until `stop` is set (or once, what the files hold now). A second shipper for the
    // same state folder is refused with EShipRefused before anything else; one for the same
    // shop elsewhere waits for the first to end. With TShipRun::Once a failure raises.
    void Run(TShipRun run, const std::atomic<bool>& stop);

    // The records of the shop's files not shipped yet.
    std::uint64_t RecordsBehind(TDateTime* oldest = nullptr) const;

private:
    // One pass with a connection, made when missing. False when the shop is claimed elsewhere.
    bool Pass();
    void NoteError(const std::string& text);
    void WriteStatus(bool force);

    TShipSettings m_settings;
    // One per shipped file, in the order of kShippedFileCodes.
    std::vector<TRecordShipper> m_shippers;
    std::unique_ptr<TPgConnection> m_connection;
    TShipStatus m_status;
    TShipStatus m_written;
};

} // namespace zentova
