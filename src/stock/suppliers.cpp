// The supplier file and the suppliers' rules.
#include "stock/suppliers.h"

#include "store/data_store.h"
#include "store/file_channel.h"

namespace zentova {

namespace {

constexpr const char* kLineBreak = "\r\n";

std::string WithoutTrailingLineBreak(std::string text)
{
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, kLineBreak) == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

void LoadSupermen(tsupermen& supermen, const std::string& code, const std::function<void()>& onRecord)
{
    tsupermen loaded;
    TFileChannel file;
    if (file.OpenReadIfExists(DynCompat(code))) {
        loaded.store = blockreadstorerec(file);
        loaded.billing = blockreadstorerec(file);
        loaded.endMessage = blockreadstorerec(file);
        const auto pictureLength = static_cast<std::uint32_t>(blockreadinteger(file));
        loaded.endPicture = blockreadbytes(file, pictureLength);
        const auto count = static_cast<std::uint32_t>(blockreadinteger(file));
        // The count only sizes the list: a damaged count must not claim memory the file does
        // not hold, and records beyond it are kept rather than lost.
        loaded.suppliers.reserve(std::min<std::uint64_t>(count, file.FileSize() / 8));
        while (!file.Eof()) {
            loaded.suppliers.push_back(blockreadstorerec(file));
            if (onRecord)
                onRecord();
        }
        file.Close();
    }
    supermen = std::move(loaded);
}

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
    LogicalCopyFile(kSupplierFile, kSupplierWorkingCopy);
    LoadSupermen(supermen);
}

void EndSupplierEdit(tsupermen& supermen, bool restore)
{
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
    if (name.empty())
        return {0, "Please enter a value for field 'Name'.", "Form Error"};
    if (NameUsed(supermen, name))
        return {0, "This name has been used for a supplier already, please choose another name.", "Form Error"};
    return {};
}

std::size_t AddSupplier(tsupermen& supermen, const std::string& name)
{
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
    suppliers.erase(suppliers.begin() + static_cast<std::ptrdiff_t>(index));
    if (suppliers.empty())
        return std::nullopt;
    return std::min(index, suppliers.size() - 1);
}

std::string LimitAddressLines(const std::string& text)
{
    std::size_t end = 0;
    for (std::size_t line = 0; line < kMaxAddressLines; ++line) {
        const std::size_t next = text.find('\n', end);
        if (next == std::string::npos)
            return text;
        end = next + 1;
        if (line + 1 == kMaxAddressLines) {
            // Drop the break that ends the fifth line together with everything after it.
            std::size_t cut = next;
            if (cut > 0 && text[cut - 1] == '\r')
                --cut;
            return text.substr(0, cut);
        }
    }
    return text;
}

std::string lineusecheck(const std::string& prefix, const std::string& value, bool lineBreak)
{
    if (value.empty())
        return {};
    std::string line = prefix;
    if (!prefix.empty())
        line += ' ';
    line += WithoutTrailingLineBreak(value);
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
    return lineusecheck("", record.name, true) + lineusecheck("", record.contactName, true) +
           lineusecheck("Phone:", record.phone, false) + lineusecheck("Fax:", record.fax, true);
}

} // namespace zentova
