// The record shipper: stream a transaction file from the cursor, batch the rows, send each batch in
// one transaction through staging tables, then move the cursor.
#include "chain/record_shipper.h"

#include "sales/transaction_scan.h"
#include "sales/transaction_tail.h"
#include "store/file_channel.h"

#include <QCryptographicHash>

#include <sys/stat.h>

namespace zentova {

namespace {

// Staging tables of the connection: COPY fills them, one INSERT each moves the rows on.
const char* const kStaging = R"SQL(
CREATE TEMP TABLE IF NOT EXISTS sale_in (
    shop_id text, sale_key bigint, number bigint, sold_at double precision, menu_version bigint,
    table_index smallint, user_name text, receipt_header text, gratuity double precision,
    tendered double precision, vat_rules bigint, rounding smallint, always_round_down boolean,
    payment_type text, registered_for_vat boolean, vat_name text, receipt_total double precision,
    discount_total double precision, scan_generation bigint) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS sale_line_in (
    shop_id text, sale_key bigint, line_index integer, category smallint, item smallint,
    value double precision) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS sale_line_stock_in (
    shop_id text, sale_key bigint, line_index integer, material_index integer,
    numbers double precision[]) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS stock_record_in (
    shop_id text, file_code text, record_key bigint, number bigint, recorded_at double precision,
    menu_version bigint, table_index smallint, user_bytes bytea, header text, gratuity double precision,
    tendered double precision, vat_rules bigint, rounding smallint, always_round_down boolean,
    payment_type text, registered_for_vat boolean, vat_name text, scan_generation bigint) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS stock_record_line_in (
    shop_id text, file_code text, record_key bigint, line_index integer, category smallint, item smallint,
    value double precision) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS stock_record_detail_in (
    shop_id text, file_code text, record_key bigint, line_index integer, material_index integer,
    numbers double precision[]) ON COMMIT DELETE ROWS;
CREATE TEMP TABLE IF NOT EXISTS damaged_record_in (
    shop_id text, file_code text, digest bytea, byte_offset bigint, bytes bytea,
    scan_generation bigint) ON COMMIT DELETE ROWS;
)SQL";

// COPY sale_in runs without a column list, so it fills columns in table order. This list repeats
// that order for the INSERT.
const char* const kSaleColumns =
    "shop_id, sale_key, number, sold_at, menu_version, table_index, user_name, receipt_header, gratuity, "
    "tendered, vat_rules, rounding, always_round_down, payment_type, registered_for_vat, vat_name, "
    "receipt_total, discount_total, scan_generation";

// A sale met again in a new pass over the file is marked as seen (and as present again).
const std::string kMoveSales = std::string("INSERT INTO sale (") + kSaleColumns + ") SELECT DISTINCT ON (shop_id, sale_key) " +
                               kSaleColumns +
                               " FROM sale_in ON CONFLICT (shop_id, sale_key) DO UPDATE SET scan_generation = "
                               "EXCLUDED.scan_generation, removed_at = NULL WHERE sale.scan_generation < "
                               "EXCLUDED.scan_generation";

const char* const kStockColumns =
    "shop_id, file_code, record_key, number, recorded_at, menu_version, table_index, user_bytes, header, gratuity, "
    "tendered, vat_rules, rounding, always_round_down, payment_type, registered_for_vat, vat_name, scan_generation";

// DISTINCT ON keeps one staged row per key, because ON CONFLICT DO UPDATE refuses to touch one row
// twice in a single statement. An existing row changes only when its generation is older, so a
// batch sent twice leaves it as it was.
const std::string kMoveStockRecords =
    std::string("INSERT INTO stock_record (") + kStockColumns + ") SELECT DISTINCT ON (shop_id, file_code, record_key) " +
    kStockColumns +
    " FROM stock_record_in ON CONFLICT (shop_id, file_code, record_key) DO UPDATE SET scan_generation = "
    "EXCLUDED.scan_generation, removed_at = NULL WHERE stock_record.scan_generation < EXCLUDED.scan_generation";

// Damaged spans are keyed by the SHA-256 of their bytes, so the same bytes found again refresh one
// row. SELECT * relies on damaged_record_in listing its columns in the order named here.
const char* const kMoveDamaged =
    "INSERT INTO damaged_record (shop_id, file_code, digest, byte_offset, bytes, scan_generation) "
    "SELECT DISTINCT ON (shop_id, file_code, digest) * FROM damaged_record_in "
    "ON CONFLICT (shop_id, file_code, digest) DO UPDATE SET scan_generation = EXCLUDED.scan_generation, "
    "removed_at = NULL WHERE damaged_record.scan_generation < EXCLUDED.scan_generation";

// Gives one COPY-escaped bytea field in hex, used for both the digest and the raw bytes of a
// damaged row.
std::string HexBytes(const std::uint8_t* begin, std::size_t count)
{
    std::string text;
    AppendCopyBytes(text, begin, count);
    return text;
}

} // namespace

std::string TransFilePath(const std::string& dataFolder, const std::string& fileCode)
{
    // The folder is joined as it stands, so it needs its trailing separator. For example, "/data/"
    // and "ERB" give "/data/ERB.dynamic".
    return dataFolder + fileCode + ".dynamic";
}

TTransExtension SalesFileExtension(const std::string& dataFolder)
{
    // The record layout depends only on whether ERB.dynamic exists, whichever file is being
    // shipped. A stat that fails for any reason counts as Absent.
    struct stat info {};
    return ::stat((dataFolder + "ERB.dynamic").c_str(), &info) == 0 ? TTransExtension::Present
                                                                      : TTransExtension::Absent;
}

struct TRecordShipper::TPass {
    // What the central database holds for sure, and what it will once `rows` are committed.
    TShipCursor committed;
    // Moves forward with each record added. It equals `committed` when nothing waits to be sent.
    TShipCursor pending;
    TSaleRows rows;
    // COPY text rows for damaged_record_in, held until the next Flush.
    std::string damaged;
    std::size_t damagedCount = 0;
};

TRecordShipper::TRecordShipper(TShipSettings settings, std::string fileCode)
    : m_settings(std::move(settings)), m_fileCode(std::move(fileCode))
{
}

TShipCursor TRecordShipper::StartingCursor(TFileChannel& file, std::uint64_t inode, TTransExtension extension) const
{
    const std::optional<TShipCursor> stored = ReadShipCursor(m_settings.stateFolder, m_fileCode);
    // The stored cursor is trusted only for the same inode and an offset between the header and
    // the file's end. Any other case starts a new pass.
    if (stored && stored->inode == inode && stored->offset >= kTransHeaderSize &&
        stored->offset <= file.FileSize()) {
        if (stored->offset == kTransHeaderSize)
            return *stored;
        // The last shipped record must still stand where it stood: an append-only file keeps it,
        // a file rewritten in place would not.
        const std::uint64_t length = stored->offset - stored->lastStart;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        file.Seek(stored->lastStart);
        file.Read(bytes.data(), bytes.size());
        transrec record;
        // The parse must use exactly the stored length. The number is then replaced by the stored
        // one because Add may have renumbered the record before computing its key; without this, a
        // renumbered record would never match.
        if (ParseTransRecord(bytes.data(), bytes.data() + bytes.size(), extension, record) == length) {
            record.number = stored->lastNumber;
            if (ChainSaleKey(record) == stored->lastKey)
                return *stored;
        }
    }
    TShipCursor fresh;
    fresh.inode = inode;
    fresh.offset = fresh.lastStart = kTransHeaderSize;
    // The new pass gets the next generation and keeps the running count. For example, a stored
    // generation of 4 on a replaced file gives offset kTransHeaderSize and generation 5.
    fresh.generation = (stored ? stored->generation : 0) + 1;
    fresh.recordsShipped = stored ? stored->recordsShipped : 0;
    return fresh;
}

void TRecordShipper::Add(TPass& pass, const transrec& read, std::uint64_t start, std::uint64_t end)
{
    transrec record = read;
    // Sales numbers that do not rise are read as the one before + 1, as the terminal reads them.
    if (IsSales() && !(record.number > pass.pending.lastNumber))
        record.number = pass.pending.lastNumber + 1;
    // The key is computed after renumbering. That is why StartingCursor puts the stored number
    // back before comparing keys.
    const std::int64_t key = ChainSaleKey(record);
    if (IsSales())
        AppendSaleRows(pass.rows, m_settings.shopId, key, record, m_menus.Totals(record), pass.pending.generation);
    else
        AppendStockRecordRows(pass.rows, m_settings.shopId, m_fileCode, key, record, pass.pending.generation);
    // Only `pending` moves. `committed` stays where it was until Flush commits these rows.
    pass.pending.lastNumber = record.number;
    pass.pending.lastKey = key;
    pass.pending.lastStart = start;
    pass.pending.offset = end;
    ++pass.pending.recordsShipped;
}

void TRecordShipper::Flush(TPgConnection& connection, TPass& pass)
{
    // With nothing read since the last commit, no transaction is opened at all.
    if (pass.pending == pass.committed)
        return;
    TPgTransaction transaction(connection);
    // Both kinds of file fill the same buffers. The file code decides whether the stock_record or
    // the sale tables receive them.
    if (!pass.rows.sales.empty() && !IsSales()) {
        connection.CopyIn("COPY stock_record_in FROM STDIN", pass.rows.sales);
        connection.CopyIn("COPY stock_record_line_in FROM STDIN", pass.rows.lines);
        connection.CopyIn("COPY stock_record_detail_in FROM STDIN", pass.rows.stock);
        connection.Exec(kMoveStockRecords);
        // Header rows move first, then lines and details. A line already present is left as it is,
        // since lines carry no generation to compare.
        connection.Exec("INSERT INTO stock_record_line SELECT * FROM stock_record_line_in ON CONFLICT DO NOTHING");
        connection.Exec("INSERT INTO stock_record_detail SELECT * FROM stock_record_detail_in ON CONFLICT DO NOTHING");
    } else if (!pass.rows.sales.empty()) {
        connection.CopyIn("COPY sale_in FROM STDIN", pass.rows.sales);
        connection.CopyIn("COPY sale_line_in FROM STDIN", pass.rows.lines);
        connection.CopyIn("COPY sale_line_stock_in FROM STDIN", pass.rows.stock);
        connection.Exec(kMoveSales);
        connection.Exec("INSERT INTO sale_line SELECT * FROM sale_line_in ON CONFLICT DO NOTHING");
        connection.Exec("INSERT INTO sale_line_stock SELECT * FROM sale_line_stock_in ON CONFLICT DO NOTHING");
    }
    if (!pass.damaged.empty()) {
        connection.CopyIn("COPY damaged_record_in FROM STDIN", pass.damaged);
        connection.Exec(kMoveDamaged);
    }
    // The count and generation are written in the same transaction as the rows, so both commit
    // together or not at all.
    connection.Exec("INSERT INTO ship_state (shop_id, file_code, records_shipped, generation) VALUES ($1, $2, $3, $4) "
                    "ON CONFLICT (shop_id, file_code) DO UPDATE SET records_shipped = "
                    "EXCLUDED.records_shipped, generation = EXCLUDED.generation, last_shipped_at = now()",
                    {m_settings.shopId, m_fileCode, std::to_string(pass.pending.recordsShipped),
                     std::to_string(pass.pending.generation)});
    transaction.Commit();
    // Only what the central database has committed moves the cursor: a shipper stopped before
    // this line sends the batch again, and the keys make the second sending change nothing.
    WriteShipCursor(m_settings.stateFolder, m_fileCode, pass.pending);
    pass.committed = pass.pending;
    // The staging tables empty themselves on commit (ON COMMIT DELETE ROWS), so only the local
    // buffers need clearing.
    pass.rows.Clear();
    pass.damaged.clear();
    pass.damagedCount = 0;
    // The callback sees the cursor only after it has been written to the state folder.
    if (m_afterBatch)
        m_afterBatch(pass.committed);
}

void TRecordShipper::ShipDamagedTail(TPgConnection& connection, TFileChannel& file, TPass& pass,
                                    TShipPassResult& result)
{
    // The bytes from the end of the last record read to the file's end, behind a header of its
    // own, so that the scan that finds the next clean record after damage reads them.
    const std::uint64_t from = pass.pending.offset;
    // The zero-filled header makes the scan's offsets line up with a file of its own. fileOffset
    // maps them back: with `from` at 1000, a span at kTransHeaderSize + 10 is at 1010 in the file.
    std::vector<std::uint8_t> bytes(kTransHeaderSize, 0);
    bytes.resize(kTransHeaderSize + (file.FileSize() - from));
    file.Seek(from);
    file.Read(bytes.data() + kTransHeaderSize, bytes.size() - kTransHeaderSize);
    const TTransExtension extension = SalesFileExtension(m_settings.dataFolder);
    const TTransFileScan scan = ScanTransBytes(bytes, extension);
    if (scan.records.empty()) {
        // An append still being written (or cut short, which the terminal's next append cuts
        // off): nothing to ship yet.
        result.upToDate = false;
        return;
    }
    const auto fileOffset = [&](std::uint64_t at) { return from + at - kTransHeaderSize; };
    const std::uint64_t recordsEnd = scan.records.back().end;
    // Damage after the last clean record may be an append still being written, so it is left for a
    // later pass.
    for (const TRecordSpan& span : scan.damaged) {
        if (span.start >= recordsEnd)
            break;
        const std::uint8_t* begin = bytes.data() + span.start;
        const auto count = static_cast<std::size_t>(span.end - span.start);
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(begin), static_cast<qsizetype>(count)),
            QCryptographicHash::Sha256);
        // The fields follow damaged_record_in's order: shop, file code, digest, offset in the
        // file, bytes, generation.
        pass.damaged += m_settings.shopId + "\t" + m_fileCode + "\t" +
                        HexBytes(reinterpret_cast<const std::uint8_t*>(digest.constData()),
                                 static_cast<std::size_t>(digest.size())) +
                        "\t" + std::to_string(fileOffset(span.start)) + "\t" + HexBytes(begin, count) + "\t" +
                        std::to_string(pass.pending.generation) + "\n";
        ++pass.damagedCount;
        ++result.damaged;
    }
    for (const TRecordSpan& span : scan.records) {
        transrec record;
        // The scan has already bounded each span as a whole record, so the parse result needs no
        // check here.
        ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, extension, record);
        Add(pass, record, fileOffset(span.start), fileOffset(span.end));
        ++result.shipped;
        if (pass.rows.count >= m_settings.batchSize)
            Flush(connection, pass);
    }
    Flush(connection, pass);
    // A torn end keeps the pass open, so removed rows are not marked until a later pass reads the
    // file whole.
    if (scan.tornTail)
        result.upToDate = false;
}

TShipPassResult TRecordShipper::ShipPass(TPgConnection& connection)
{
    TShipPassResult result;
    const std::string path = TransFilePath(m_settings.dataFolder, m_fileCode);
    TFileChannel file;
    // A file that does not exist ships nothing, and the untouched result is returned.
    if (!file.OpenReadIfExists(path))
        return result;
    // The inode read after opening: a file renamed over meanwhile shows another and is read at
    // the next pass.
    const std::uint64_t inode = FileInode(path);
    // Menus are reloaded every pass, so sale totals use the shop's current menus.
    if (IsSales())
        m_menus = LoadShopMenus(m_settings.dataFolder);
    const TTransExtension extension = SalesFileExtension(m_settings.dataFolder);
    // The staging tables belong to this connection. IF NOT EXISTS lets every pass run this text
    // again on a connection that already has them.
    connection.Exec(kStaging);

    TPass pass;
    pass.committed = pass.pending = StartingCursor(file, inode, extension);
    // The server is asked only at the start of a pass that has not shipped anything yet.
    if (!pass.committed.passComplete && pass.committed.offset == kTransHeaderSize) {
        // A new pass numbers itself past any the central database has seen from this shop (a
        // shipper whose state folder was lost starts again at 1).
        const TPgResult known =
            connection.Exec("SELECT generation FROM ship_state WHERE shop_id = $1 AND file_code = $2",
                            {m_settings.shopId, m_fileCode});
        // For example, the server holds 7 and a shipper that lost its state starts at 1. The pass
        // becomes 8.
        if (known.Rows() > 0 && static_cast<std::uint64_t>(known.Integer(0, 0)) >= pass.pending.generation)
            pass.pending.generation = static_cast<std::uint64_t>(known.Integer(0, 0)) + 1;
        // `committed` takes the same generation so that it still equals `pending`. Otherwise Flush
        // would open a transaction with nothing to send.
        pass.committed.generation = pass.pending.generation;
    }

    file.Seek(pass.pending.offset);
    TTransRecordReader reader(file, extension);
    transrec record;
    while (reader.Next(record)) {
        Add(pass, record, reader.RecordStart(), reader.RecordEnd());
        ++result.shipped;
        if (pass.rows.count >= m_settings.batchSize)
            Flush(connection, pass);
    }
    Flush(connection, pass);
    if (reader.CutShort()) {
        ShipDamagedTail(connection, file, pass, result);
        // The removal marking below is skipped until a pass reaches the file's end cleanly.
        if (!result.upToDate)
            return result;
    }

    if (!pass.committed.passComplete) {
        // The pass read the whole file: whatever the shop's file no longer holds was removed.
        TPgTransaction transaction(connection);
        const std::string generation = std::to_string(pass.committed.generation);
        // Rows this pass did not meet keep an older generation. For example, in pass 5 a sale last
        // seen in pass 4 gets removed_at. Sales are matched by shop only, stock records by shop
        // and file code.
        result.removed = static_cast<std::uint64_t>(
            (IsSales() ? connection.Exec("UPDATE sale SET removed_at = now() WHERE shop_id = $1 AND scan_generation < "
                                         "$2 AND removed_at IS NULL",
                                         {m_settings.shopId, generation})
                       : connection.Exec("UPDATE stock_record SET removed_at = now() WHERE shop_id = $1 AND file_code = "
                                         "$3 AND scan_generation < $2 AND removed_at IS NULL",
                                         {m_settings.shopId, generation, m_fileCode}))
                .Affected());
        connection.Exec("UPDATE damaged_record SET removed_at = now() WHERE shop_id = $1 AND file_code = $2 AND "
                        "scan_generation < $3 AND removed_at IS NULL",
                        {m_settings.shopId, m_fileCode, generation});
        transaction.Commit();
        // The flag is saved only after the commit. A shipper stopped before the save repeats the
        // updates, and the `removed_at IS NULL` condition makes the repeat change nothing.
        pass.committed.passComplete = true;
        WriteShipCursor(m_settings.stateFolder, m_fileCode, pass.committed);
    }
    return result;
}

std::uint64_t TRecordShipper::RecordsBehind(TDateTime* oldest) const
{
    // Counts unshipped records without sending anything. If the stored cursor is not trusted, the
    // count starts from the header.
    if (oldest)
        *oldest = kNoDateTime;
    const std::string path = TransFilePath(m_settings.dataFolder, m_fileCode);
    TFileChannel file;
    if (!file.OpenReadIfExists(path))
        return 0;
    const TTransExtension extension = SalesFileExtension(m_settings.dataFolder);
    const TShipCursor cursor = StartingCursor(file, FileInode(path), extension);
    file.Seek(cursor.offset);
    TTransRecordReader reader(file, extension);
    transrec record;
    std::uint64_t behind = 0;
    while (reader.Next(record)) {
        // `oldest` takes the time of the first record past the cursor. It stays kNoDateTime when
        // nothing is behind.
        if (behind == 0 && oldest)
            *oldest = record.dateTime;
        ++behind;
    }
    return behind;
}

} // namespace zentova
