// The supplier file and the suppliers' rules.
#include "stock/suppliers.h"

#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <algorithm>
#include <filesystem>

namespace zentova {

namespace {

constexpr const char* kLineBreak = "\r\n";

std::string WithoutTrailingLineBreak(std::string text)
{
    // Only one trailing break is removed: "a\r\n\r\n" becomes "a\r\n", and a lone "\n" ending is
    // also removed.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, kLineBreak) == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The supplier file's bytes in memory, read field by field; every read says whether the bytes
// held the whole field.
class TSupplierBytes {
public:
    explicit TSupplierBytes(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    std::uint64_t Size() const { return m_bytes.size(); }
    // Little-endian: with width 2, bytes 0x34 then 0x12 give 0x1234. On failure neither `at` nor
    // `value` changes.
    bool Number(std::uint64_t& at, int width, std::uint64_t& value) const
    {
        // Checking `at` first keeps the subtraction from wrapping.
        if (at > m_bytes.size() || m_bytes.size() - at < static_cast<std::uint64_t>(width))
            return false;
        value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | m_bytes[at + static_cast<std::uint64_t>(i)];
        at += static_cast<std::uint64_t>(width);
        return true;
    }
    bool Bytes(std::uint64_t& at, std::uint64_t count, std::string& text) const
    {
        // A damaged length larger than what remains is refused before any copy is made.
        if (at > m_bytes.size() || m_bytes.size() - at < count)
            return false;
        text.assign(reinterpret_cast<const char*>(m_bytes.data() + at), static_cast<std::size_t>(count));
        at += count;
        return true;
    }
    bool String(std::uint64_t& at, TStringWidth width, std::string& text) const
    {
        std::uint64_t length = 0;
        // When the length reads but the bytes do not, `at` has already moved past the length.
        // Record and Picture guard against this by working on a copy.
        return Number(at, static_cast<int>(width), length) && Bytes(at, length, text);
    }
    // A record of the store or of a supplier; `at` moves only when the whole record reads.
    bool Record(std::uint64_t& at, storerec& record) const
    {
        std::uint64_t next = at;
        storerec read;
        if (!(String(next, kString1, read.name) && String(next, kString2, read.address) &&
              String(next, kString1, read.contactName) && String(next, kString1, read.phone) &&
              String(next, kString1, read.fax) && String(next, kString2, read.email)))
            return false;
        record = std::move(read);
        at = next;
        return true;
    }
    // The end message's picture: its length and its bytes, read together.
    bool Picture(std::uint64_t& at, std::string& picture) const
    {
        std::uint64_t next = at;
        std::uint64_t length = 0;
        if (!Number(next, 4, length) || !Bytes(next, length, picture))
            return false;
        at = next;
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
};

// Text as the program's forms write it: no control characters but line breaks and tabs.
bool PlainText(const std::string& text)
{
    // Any byte below 0x20 other than CR, LF or tab, or DEL, rejects the text.
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\r' && c != '\n' && c != '\t') || byte == 0x7F;
    });
}

// A supplier whose every field is plain text; one as the program writes it also has a name.
bool PlainSupplier(const storerec& supplier)
{
    return PlainText(supplier.name) && PlainText(supplier.address) && PlainText(supplier.contactName) &&
           PlainText(supplier.phone) && PlainText(supplier.fax) && PlainText(supplier.email);
}

} // namespace

void LoadSupermen(tsupermen& supermen, const std::string& code, const std::function<void()>& onRecord)
{
    const std::string path = DynCompat(code);
    // A missing file empties the suppliers and details without reporting damage.
    if (!DataFileExists(path)) {
        supermen = {};
        return;
    }
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    const TSupplierBytes file(bytes);
    tsupermen loaded;
    // The store's details, then the suppliers. Details that do not read keep what read before
    // them; the suppliers are looked for past the damage.
    std::uint64_t at = 0;
    std::uint64_t count = 0;
    // The chain stops at the first part that does not read. `at` then sits just past the last part
    // that did, and `loaded` keeps every part read so far.
    const bool detailsRead = file.Record(at, loaded.store) && file.Record(at, loaded.billing) &&
                             file.Record(at, loaded.endMessage) && file.Picture(at, loaded.endPicture) &&
                             file.Number(at, 4, count);
    // The byte count stands for "no fault"; any smaller offset is where damage began.
    std::uint64_t firstFault = detailsRead ? bytes.size() : at;
    // Records beyond the count the file gives are kept as well.
    storerec supplier;
    // The lambda returns the offset just past the record, or 0 when it does not read or is not
    // plain text. The record itself is left in `supplier`.
    const TParseAt parse = [&](std::uint64_t offset) -> std::uint64_t {
        supplier = {};
        return file.Record(offset, supplier) && PlainSupplier(supplier) ? offset : 0;
    };
    // Past damage, where the bytes are looked through for the next supplier, it must have a name.
    const TParseAt probe = [&](std::uint64_t offset) -> std::uint64_t {
        const std::uint64_t next = parse(offset);
        return next != 0 && !supplier.name.empty() ? next : 0;
    };
    const TRecordScan scan = ScanRecords(at, bytes.size(), parse, probe);
    // Capping the reservation by the file size keeps a damaged count from reserving a huge vector.
    loaded.suppliers.reserve(std::min<std::uint64_t>(count, bytes.size() / 8));
    for (const TRecordSpan& span : scan.records) {
        // Each span is parsed again to refill `supplier` before it is moved into the list.
        parse(span.start);
        loaded.suppliers.push_back(std::move(supplier));
        if (onRecord)
            onRecord();
    }
    if (!scan.damaged.empty())
        firstFault = std::min(firstFault, scan.damaged.front().start);
    // A file that exists but is empty is reported too, with its fault at offset 0.
    if (firstFault < bytes.size() || bytes.empty())
        ReportDamagedFile(path, firstFault,
                          "The suppliers go on with the " + std::to_string(loaded.suppliers.size()) +
                              " suppliers and the store details that could be read.");
    supermen = std::move(loaded);
}

// Written in the order LoadSupermen reads, with both counts narrowed to 32 bits.
void SaveSupermen(const tsupermen& supermen, const std::string& code)
{
    TFileChannel file;
    file.OpenRewrite(DynCompat(code));
    blockwritestorerec(file, supermen.store);
    blockwritestorerec(file, supermen.billing);
    blockwritestorerec(file, supermen.endMessage);
    blockwriteinteger(file, static_cast<std::int32_t>(supermen.endPicture.size()));
    blockwritebytes(file, supermen.endPicture);
    blockwriteinteger(file, static_cast<std::int32_t>(supermen.suppliers.size()));
    for (const storerec& supplier : supermen.suppliers)
        blockwritestorerec(file, supplier);
    file.Close();
}

void BeginSupplierEdit(tsupermen& supermen)
{
    // The working copy is made before loading, so EndSupplierEdit can put the file back.
    LogicalCopyFile(kSupplierFile, kSupplierWorkingCopy);
    LoadSupermen(supermen);
}

void EndSupplierEdit(tsupermen& supermen, bool restore)
{
    // The edits are always saved first. With `restore`, the working copy then overwrites them and
    // the suppliers are reloaded from it.
    SaveSupermen(supermen);
    if (restore) {
        LogicalCopyFile(kSupplierWorkingCopy, kSupplierFile);
        LoadSupermen(supermen);
    }
}

std::vector<std::string> CreateSUList(const tsupermen& supermen)
{
    std::vector<std::string> names;
    names.reserve(supermen.suppliers.size());
    for (const storerec& supplier : supermen.suppliers)
        names.push_back(supplier.name);
    return names;
}

std::optional<std::size_t> FindSupplier(const tsupermen& supermen, const std::string& name)
{
    for (std::size_t i = 0; i < supermen.suppliers.size(); ++i)
        if (SameStockName(supermen.suppliers[i].name, name))
            return i;
    return std::nullopt;
}

bool NameUsed(const tsupermen& supermen, const std::string& name)
{
    return FindSupplier(supermen, name).has_value();
}

TFormCheck SUPCheck(const tsupermen& supermen, const std::string& name)
{
    // An empty name is refused before the duplicate check. Both refusals name field 0.
    if (name.empty())
        return {0, "Please enter a value for field 'Name'.", "Form Error"};
    if (NameUsed(supermen, name))
        return {0, "This name has been used for a supplier already, please choose another name.", "Form Error"};
    return {};
}

std::size_t AddSupplier(tsupermen& supermen, const std::string& name)
{
    // No duplicate check is made here; SUPCheck is the place for that.
    storerec supplier;
    supplier.name = name;
    supermen.suppliers.push_back(std::move(supplier));
    return supermen.suppliers.size() - 1;
}

std::optional<std::size_t> ItemOfSupplier(const TStockTable& stock, const std::string& supplier)
{
    for (std::size_t index = 0; index < stock.Count(); ++index)
        if (stock.Item(index).Listed != 0 && SameStockName(stock.Item(index).Supplier, supplier))
            return index;
    return std::nullopt;
}

bool supplierhasitems(const TStockTable& stock, const tsupermen& supermen, std::size_t supplier)
{
    return supplier < supermen.suppliers.size() &&
           ItemOfSupplier(stock, supermen.suppliers[supplier].name).has_value();
}

TFormCheck SelectSupplierCheck(const TStockTable& stock, const tsupermen& supermen, int choice, int field)
{
    // A negative or too large choice is reported as a missing value.
    if (choice < 0 || static_cast<std::size_t>(choice) >= supermen.suppliers.size())
        return {field, "Please enter a value for field 'supplier'.", "Form Error"};
    if (!supplierhasitems(stock, supermen, static_cast<std::size_t>(choice)))
        return {field, std::string("This supplier has no related inventory items,") + kLineBreak +
                           "please choose a different supplier.",
                "Form Error"};
    return {};
}

std::optional<TRefusal> SupplierDeleteRefusal(const TStockTable& stock, const tsupermen& supermen, std::size_t index,
                                              std::optional<std::uint32_t> pendingOrder)
{
    const std::string& name = supermen.suppliers.at(index).name;
    // An inventory item is reported before a pending order.
    if (const auto item = ItemOfSupplier(stock, name))
        return TRefusal{"Request Error", "Sorry, this supplier is still used by an inventory item, namely " +
                                             stock.Item(*item).Name + "." + kLineBreak +
                                             "Delete the inventory item and then try deleting this supplier again."};
    if (pendingOrder)
        return TRefusal{"Request Error", "Sorry, this supplier is still used by a pending purchase order, namely order " +
                                             std::to_string(std::uint64_t{*pendingOrder} + 1) + "." + kLineBreak +
                                             "Delete the order and then try deleting this supplier again."};
    return std::nullopt;
}

std::optional<std::size_t> DeleteSupplier(tsupermen& supermen, std::size_t index)
{
    auto& suppliers = supermen.suppliers;
    // `index` must be valid; it is not checked.
    suppliers.erase(suppliers.begin() + static_cast<std::ptrdiff_t>(index));
    if (suppliers.empty())
        return std::nullopt;
    // The supplier to select next: the same position, or the new last one. Erasing index 2 of
    // three returns 1.
    return std::min(index, suppliers.size() - 1);
}

std::string LimitAddressLines(const std::string& text)
{
    std::size_t end = 0;
    for (std::size_t line = 0; line < kMaxAddressLines; ++line) {
        const std::size_t next = text.find('\n', end);
        // Text with fewer breaks than the limit is returned whole.
        if (next == std::string::npos)
            return text;
        end = next + 1;
        if (line + 1 == kMaxAddressLines) {
            // Drop the break that ends the fifth line together with everything after it.
            std::size_t cut = next;
            // A CRLF break is cut at its CR so that no lone CR is left at the end.
            if (cut > 0 && text[cut - 1] == '\r')
                --cut;
            return text.substr(0, cut);
        }
    }
    return text;
}

std::string lineusecheck(const std::string& prefix, const std::string& value, bool lineBreak)
{
    // An empty field gives no text at all, so absent fields leave no blank line.
    if (value.empty())
        return {};
    std::string line = prefix;
    if (!prefix.empty())
        line += ' ';
    line += WithoutTrailingLineBreak(value);
    // Phone ends with a tab, so phone and fax share one line, for example "Phone: 123\tFax:
    // 456\r\n".
    line += lineBreak ? kLineBreak : "\t";
    return line;
}

std::string GetStoreRecString(const storerec& record)
{
    return lineusecheck("", record.name, true) + lineusecheck("", record.address, true) +
           lineusecheck("Phone:", record.phone, false) + lineusecheck("Fax:", record.fax, true);
}

std::string GetVendorString(const storerec& record)
{
    // The same layout as the store's, with the contact name in place of the address.
    return lineusecheck("", record.name, true) + lineusecheck("", record.contactName, true) +
           lineusecheck("Phone:", record.phone, false) + lineusecheck("Fax:", record.fax, true);
}

} // namespace zentova
