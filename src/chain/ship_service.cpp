// The service loop of the shipper.
#include "chain/ship_service.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zentova {

namespace {

// Any number will do as long as every shipper uses the same: the class of the shops' locks.
constexpr const char* kShopLockClass = "5300002";

// Sleeps `seconds` in small steps, waking early when `stop` is set.
void Pause(double seconds, const std::atomic<bool>& stop)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

bool ClaimShop(TPgConnection& connection, const std::string& shopId)
{
    return connection
               .Exec(std::string("SELECT pg_try_advisory_lock(") + kShopLockClass + ", hashtext($1))", {shopId})
               .Text(0, 0) == "t";
}

TShipService::TShipService(TShipSettings settings) : m_settings(std::move(settings))
{
    for (const char* code : kShippedFileCodes)
        m_shippers.emplace_back(m_settings, code);
    if (const auto stored = ReadShipStatus(m_settings.stateFolder))
        m_status = *stored;
}

void TShipService::NoteError(const std::string& text)
{
    m_status.lastError = text;
    m_status.lastErrorAt = Now();
    try {
        m_status.recordsBehind = RecordsBehind(&m_status.behindSince);
    } catch (const Exception&) {
        // The count is only for the screen; the error already says what is wrong.
    }
}

void TShipService::WriteStatus(bool force)
{
    TShipStatus compared = m_status;
    compared.updatedAt = m_written.updatedAt;
    // Written when something changed, and at least every half minute so that the screen can
    // tell a running shipper from one that stopped.
    if (!force && compared == m_written && Now() - m_written.updatedAt < 30.0 / 86400)
        return;
    m_status.updatedAt = Now();
    WriteShipStatus(m_settings.stateFolder, m_status);
    m_written = m_status;
}

bool TShipService::Pass()
{
    if (!m_connection) {
        m_connection = std::make_unique<TPgConnection>(m_settings.connection);
        if (!ClaimShop(*m_connection, m_settings.shopId)) {
            m_connection.reset();
            return false;
        }
    }
    bool shipped = false;
    bool upToDate = true;
    for (TRecordShipper& shipper : m_shippers) {
        const TShipPassResult result = shipper.ShipPass(*m_connection);
        shipped = shipped || result.shipped > 0 || result.damaged > 0 || result.removed > 0;
        upToDate = upToDate && result.upToDate;
    }
    if (shipped || m_status.lastShipped == kNoDateTime)
        m_status.lastShipped = Now();
    // A record still being written counts as one behind.
    m_status.recordsBehind = upToDate ? 0 : 1;
    m_status.behindSince = kNoDateTime;
    m_status.lastError.clear();
    return true;
}

std::uint64_t TShipService::RecordsBehind(TDateTime* oldest) const
{
    std::uint64_t behind = 0;
    if (oldest)
        *oldest = kNoDateTime;
    for (const TRecordShipper& shipper : m_shippers) {
        TDateTime first = kNoDateTime;
        behind += shipper.RecordsBehind(&first);
        if (oldest && first != kNoDateTime && (*oldest == kNoDateTime || first < *oldest))
            *oldest = first;
    }
    return behind;
}

void TShipService::Run(TShipRun run, const std::atomic<bool>& stop)
{
    TShipLock lock(m_settings.stateFolder);
    double pause = 1;
    while (!stop) {
        try {
            if (Pass()) {
                pause = 1;
                WriteStatus(false);
                if (run == TShipRun::Once)
                    return;
                Pause(m_settings.pollSeconds, stop);
                continue;
            }
            NoteError("Another shipper is shipping for shop " + m_settings.shopId +
                      " to the central database; this one waits for it to stop.");
            if (run == TShipRun::Once)
                throw EShipRefused(m_status.lastError);
        } catch (const EChainError& error) {
            // The connection may be half gone: the next pass connects afresh and starts again at
            // the cursor, which only committed batches moved.
            m_connection.reset();
            NoteError(error.Message());
            WriteStatus(true);
            if (run == TShipRun::Once)
                throw;
        } catch (const EShipRefused&) {
            throw;
        } catch (const Exception& error) {
            // A shop's file that cannot be read now (a disk error, a file being replaced): said,
            // and tried again.
            NoteError(error.Message());
            WriteStatus(true);
            if (run == TShipRun::Once)
                throw;
        }
        WriteStatus(true);
        Pause(pause, stop);
        pause = std::min(pause * 2, 60.0);
    }
}

} // namespace zentova
