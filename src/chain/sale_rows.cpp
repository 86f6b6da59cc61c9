// Sales as rows: the key, the receipt totals and the COPY texts.
#include "chain/sale_rows.h"

#include "chain/pg_connection.h"
#include "sales/menu_file.h"
#include "sales/sales_state.h"
#include "store/file_channel.h"
#include "store/settings_file.h"

#include <QCryptographicHash>

#include <cstring>

namespace zentova {

namespace {

// Fixed-width little-endian fields, so that the key does not depend on the host.
class TKeyBytes {
public:
    // Appends the low `width` bytes of the value, least significant first, and drops the higher
    // bits: Number(0x1234, 1) adds only 0x34.
    void Number(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    void Double(double value)
    {
        std::uint64_t bits = 0;
        // The key takes the exact bit pattern of the double, so 0.0 and -0.0 give different bytes
        // and so different keys.
        std::memcpy(&bits, &value, sizeof bits);
        Number(bits, 8);
    }
    void Text(const std::string& text)
    {
        // The 4-byte length ahead of the text marks where the text ends, so its bytes cannot run
        // into the field that follows.
        Number(text.size(), 4);
        m_bytes.append(text);
    }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Escapes the text for COPY and ends it with a tab. EndRow then turns a row's last tab into the
// newline, so it needs at least one field appended after the row began.
void Field(std::string& out, const std::string& text)
{
    AppendCopyText(out, text);
    out += '\t';
}

void EndRow(std::string& out)
{
    out.back() = '\n';
}

std::string NullableDouble(const std::optional<double>& value)
{
    // "\\N" is COPY's text-format null.
    return value ? ExactDoubleText(*value) : std::string("\\N");
}

} // namespace

// Fields left out here (receipt header, payment type, VAT name and the rest) do not change the
// key.
std::int64_t ChainSaleKey(const transrec& sale)
{
    TKeyBytes key;
    key.Number(sale.number, 4);
    key.Double(sale.dateTime);
    key.Number(sale.menuVersion, 4);
    key.Number(sale.table, 1);
    key.Text(sale.user);
    key.Double(sale.gratuity);
    key.Double(sale.tendered);
    key.Number(sale.order.lines.size(), 4);
    for (const tordlistitem& line : sale.order.lines) {
        key.Number(line.category, 1);
        key.Number(line.item, 1);
        key.Double(line.value);
    }
    // The key is the first 8 bytes of the SHA-256 digest read big-endian. A digest starting 01 02
    // 03 04 05 06 07 08 gives 0x0102030405060708, and a digest whose first byte is 0x80 or more
    // gives a negative key.
    const QByteArray digest = QCryptographicHash::hash(key.Bytes(), QCryptographicHash::Sha256);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(digest[i]);
    return static_cast<std::int64_t>(value);
}

std::optional<TReceiptTotals> TShopMenus::Totals(const transrec& sale) const
{
    // An unknown menu version gives no totals, and AppendSaleRows writes those as two nulls.
    const auto found = versions.find(sale.menuVersion);
    if (found == versions.end())
        return std::nullopt;
    return ReceiptTotals(sale, {&found->second, vat});
}

// A missing settings file keeps the default VAT settings. A missing menu file gives no versions,
// so every Totals call then returns none.
TShopMenus LoadShopMenus(const std::string& dataFolder)
{
    TShopMenus menus;
    TFileChannel settings;
    if (settings.OpenReadIfExists(dataFolder + "CFG.dynamic")) {
        TSettingsRecord record = SettingsReadDefaults(TSettingsRecord{});
        // Read field by field as the program writes them: a damaged file keeps the defaults of
        // what did not read, and the shipper never touches it.
        ReadSettingsFileChecked(settings, record);
        menus.vat = VatSettingsOf(record);
    }
    TFileChannel file;
    if (!file.OpenReadIfExists(dataFolder + kMenuFileCode + ".dynamic"))
        return menus;
    const TMenuFileIndex index = ScanMenuFile(file);
    for (const TMenuBlock& block : index.blocks) {
        file.Seek(block.bodyPosition);
        tsmen state;
        ReadMenuBody(file, state);
        state.CheckSwapUnassigned(TSwapDirection::Out);
        // When two blocks carry the same version, the later block replaces the earlier one.
        menus.versions[block.version] = state.Categories();
    }
    return menus;
}

namespace {

// The lines of a record, and the numbers of each line's detail lists, each row led by `lead`.
void AppendLines(TSaleRows& rows, const std::string& lead, const transrec& record)
{
    const auto& lines = record.order.lines;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Lines are numbered from 0 in file order. Their stock rows use the same number and then
        // number their detail lists from 0.
        const std::string lineText = std::to_string(l);
        rows.lines += lead;
        Field(rows.lines, lineText);
        Field(rows.lines, std::to_string(lines[l].category));
        Field(rows.lines, std::to_string(lines[l].item));
        Field(rows.lines, ExactDoubleText(lines[l].value));
        EndRow(rows.lines);
        for (std::size_t m = 0; m < lines[l].details.size(); ++m) {
            rows.stock += lead;
            Field(rows.stock, lineText);
            Field(rows.stock, std::to_string(m));
            std::string numbers = "{";
            for (const double number : lines[l].details[m])
                numbers += (numbers.size() > 1 ? "," : "") + ExactDoubleText(number);
            Field(rows.stock, numbers + "}");
            EndRow(rows.stock);
        }
    }
    // Counts records, not rows: each call adds one, however many line and stock rows it wrote.
    ++rows.count;
}

enum class TUserField { Text, Bytes };

// The fields every record has, from its number to its VAT name, in the tables' column order.
void AppendRecordFields(std::string& out, const transrec& record, TUserField user)
{
    Field(out, std::to_string(record.number));
    Field(out, ExactDoubleText(record.dateTime));
    Field(out, std::to_string(record.menuVersion));
    Field(out, std::to_string(record.table));
    if (user == TUserField::Bytes) {
        // Field only takes text, so the tab that ends this field is added by hand.
        AppendCopyBytes(out, reinterpret_cast<const std::uint8_t*>(record.user.data()), record.user.size());
        out += '\t';
    } else {
        Field(out, record.user);
    }
    Field(out, record.receiptHeader);
    Field(out, ExactDoubleText(record.gratuity));
    Field(out, ExactDoubleText(record.tendered));
    Field(out, std::to_string(record.VatRules()));
    Field(out, std::to_string(record.rounding));
    // Booleans are written as t and f, the text form of PostgreSQL booleans.
    Field(out, record.alwaysRoundDown ? "t" : "f");
    Field(out, record.paymentType);
    Field(out, record.registeredForVat ? "t" : "f");
    Field(out, record.vatName);
}

} // namespace

void AppendStockRecordRows(TSaleRows& rows, const std::string& shopId, const std::string& fileCode, std::int64_t key,
                           const transrec& record, std::uint64_t generation)
{
    // The lead of shop, file code and key begins every row of the record, its lines and their
    // details, so the same key in SPT and RCV stays apart.
    std::string lead;
    Field(lead, shopId);
    Field(lead, fileCode);
    Field(lead, std::to_string(key));
    rows.sales += lead;
    // The details of an order hold a picture: bytes, not text.
    AppendRecordFields(rows.sales, record, TUserField::Bytes);
    // The generation is the row's last field.
    Field(rows.sales, std::to_string(generation));
    EndRow(rows.sales);
    AppendLines(rows, lead, record);
}

void AppendSaleRows(TSaleRows& rows, const std::string& shopId, std::int64_t key, const transrec& sale,
                    const std::optional<TReceiptTotals>& totals, std::uint64_t generation)
{
    // Sale rows have no file code in their lead: only the shop and the key.
    std::string lead;
    Field(lead, shopId);
    Field(lead, std::to_string(key));
    std::string& out = rows.sales;
    out += lead;
    AppendRecordFields(out, sale, TUserField::Text);
    out += NullableDouble(totals ? std::optional<double>(totals->total) : std::nullopt) + '\t';
    out += NullableDouble(totals ? std::optional<double>(totals->discountTotal) : std::nullopt) + '\t';
    Field(out, std::to_string(generation));
    EndRow(out);
    AppendLines(rows, lead, sale);
}

} // namespace zentova
