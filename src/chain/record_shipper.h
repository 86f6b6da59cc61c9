// Ships one of the shop's transaction files (the sales "DAT", the stock purchases "SPT", the goods
// received "RCV") to the central database: every record once, in batches, each batch one
// transaction, the cursor moved on only after the central database has committed it. The file
// is only ever read, through the file channel, and nothing of the till is locked.
#pragma once

#include "chain/pg_connection.h"
#include "chain/sale_rows.h"
#include "chain/ship_settings.h"
#include "chain/ship_state.h"
#include "sales/transaction_record.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zentova {

// What one pass did.
struct TShipPassResult {
    std::uint64_t shipped = 0;
    // Spans of bytes that did not read as records, shipped as such.
    std::uint64_t damaged = 0;
    // Sales marked removed at the end of a pass over the whole file.
    std::uint64_t removed = 0;
    // Records behind when the pass ended (a record still being appended counts once whole).
    bool upToDate = true;
};

// The files shipped, in the order a pass ships them.
inline constexpr const char* kSalesFileCode = "DAT";
inline constexpr const char* kStockPurchasesFileCode = "SPT";
inline constexpr const char* kGoodsReceivedFileCode = "RCV";
inline constexpr const char* kShippedFileCodes[] = {kSalesFileCode, kStockPurchasesFileCode, kGoodsReceivedFileCode};

class TRecordShipper {
public:
    TRecordShipper(TShipSettings settings, std::string fileCode = kSalesFileCode);

    // Ships what the file holds beyond the cursor. A file rewritten since the last pass (a
    // saved history) is shipped again whole: what the keys already hold is only marked as seen,
    // and sales the file no longer holds are marked removed once the pass reaches the end.
    // Raises EChainError when the central database fails; what was committed stays shipped.
    TShipPassResult ShipPass(TPgConnection& connection);

    // Called after every committed batch (tests stop the shipper there).
    void SetAfterBatch(std::function<void(const TShipCursor&)> afterBatch) { m_afterBatch = std::move(afterBatch); }

    // The records of the file beyond the cursor, read without shipping, and the moment
    // of the oldest (for the shipping state while the central database is away).
    std::uint64_t RecordsBehind(TDateTime* oldest = nullptr) const;

private:
    struct TPass;
    void Flush(TPgConnection& connection, TPass& pass);
    void ShipDamagedTail(TPgConnection& connection, TFileChannel& file, TPass& pass, TShipPassResult& result);
    void Add(TPass& pass, const transrec& record, std::uint64_t start, std::uint64_t end);
    TShipCursor StartingCursor(TFileChannel& file, std::uint64_t inode, TTransExtension extension) const;

    bool IsSales() const { return m_fileCode == kSalesFileCode; }

    TShipSettings m_settings;
    std::string m_fileCode;
    TShopMenus m_menus;
    std::function<void(const TShipCursor&)> m_afterBatch;
};

// The path of a transaction file in a data folder.
std::string TransFilePath(const std::string& dataFolder, const std::string& fileCode);
// Whether the records carry extension blocks: once the marker "ERB" exists.
TTransExtension SalesFileExtension(const std::string& dataFolder);

} // namespace zentova
