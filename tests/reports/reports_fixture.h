// What the report tests share: a private data folder with hand-made menus, sales and purchase
// records, a worksheet writer in the en_US locale writing into a private documents folder, and
// the written .xlsx read back cell by cell through openpyxl.
#pragma once

#include "../store/scratch_folder.h"
#include "reports/summary_generator.h"
#include "reports/worksheet_writer.h"
#include "sales/menu_file.h"
#include "sales/transaction_file.h"
#include "stock/materials.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zentova::testing {

// One cell as openpyxl reads it.
struct TReadCell {
    bool number = false;
    std::string value;
    bool bold = false;
    std::string size;
    std::string align;
    std::string format;
};

struct TReadWorkbook {
    std::map<std::string, TReadCell> cells;
    std::set<std::string> merges;
    std::map<std::string, std::string> widths;
    std::string title;

    // The value of a cell as text ("" for a blank or missing cell); numbers as Python prints
    // floats ("12.5", "3.0").
    std::string Value(const std::string& address) const
    {
        const auto found = cells.find(address);
        return found == cells.end() ? std::string() : found->second.value;
    }
    bool IsNumber(const std::string& address) const
    {
        const auto found = cells.find(address);
        return found != cells.end() && found->second.number;
    }
    // The values of columns A to E of one row, joined by "|".
    std::string Row(int row) const
    {
        std::string joined;
        for (const char column : std::string("ABCDE"))
            joined += (column == 'A' ? "" : "|") + Value(std::string(1, column) + std::to_string(row));
        return joined;
    }
    // The last row holding a value in any of A to E.
    int LastRow() const
    {
        int last = 0;
        for (const auto& [address, cell] : cells)
            if (!cell.value.empty())
                last = std::max(last, std::stoi(address.substr(1)));
        return last;
    }
};

inline TReadWorkbook ReadXlsx(const std::string& path)
{
    TReadWorkbook book;
    // The reader lies with the report tests' data, also for the screen tests.
    const std::filesystem::path script =
        std::filesystem::path(ZENTOVA_TEST_DATA_DIR).parent_path().parent_path() / "reports" / "data" / "dump_xlsx.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + path + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    std::istringstream lines(output);
    std::string line;
    bool sawTitle = false;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() >= 8 && fields[0] == "CELL")
            book.cells[fields[1]] = {fields[2] == "n", fields[3], fields[4] == "1", fields[5], fields[6], fields[7]};
        else if (fields.size() == 2 && fields[0] == "MERGE")
            book.merges.insert(fields[1]);
        else if (fields.size() == 3 && fields[0] == "WIDTH")
            book.widths[fields[1]] = fields[2];
        else if (!fields.empty() && fields[0] == "TITLE") {
            book.title = fields.size() > 1 ? fields[1] : "";
            sawTitle = true;
        }
    }
    EXPECT_TRUE(sawTitle) << "openpyxl could not read " << path << ":\n" << output;
    return book;
}

// A private program folder as the data store, a documents folder and a show folder.
class TReportsStore {
public:
    TReportsStore() { TDataStore::SetCurrent(&m_store); }
    ~TReportsStore() { TDataStore::SetCurrent(nullptr); }
    TReportsStore(const TReportsStore&) = delete;
    TReportsStore& operator=(const TReportsStore&) = delete;

    std::string Documents() const { return m_folder.Path() + "documents"; }
    std::string ShowFolder() const { return m_folder.Path() + "shown"; }

    // Writes "SET" with the given versions (version number, saved-at, categories).
    struct TVersion {
        std::uint32_t version;
        TDateTime savedAt;
        TCategoryList categories;
    };
    void WriteMenus(const std::vector<TVersion>& versions) const
    {
        TFileChannel file;
        file.OpenRewrite(m_store.DynCompat(kMenuFileCode));
        const std::uint32_t highest = versions.empty() ? 0 : versions.back().version;
        file.Write(&highest, sizeof highest);
        for (const TVersion& version : versions)
            WriteMenuBlock(file, version.version, version.savedAt, version.categories);
        file.Close();
    }

private:
    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
};

// A menu item consuming `materials` (name, quantity per unit, unit index) of the stock.
inline tmymenuitem MenuItem(const std::string& caption, double price,
                            const std::vector<std::tuple<std::string, double, std::uint8_t>>& materials = {})
{
    tmymenuitem item;
    item.caption = caption;
    item.price = price;
    for (const auto& [name, quantity, unit] : materials)
        item.materials.push_back(InventoryMaterial(name, 0, quantity, unit));
    return item;
}

inline tmenu Category(const std::string& name, std::vector<tmymenuitem> items)
{
    tmenu category;
    category.name = name;
    category.items = std::move(items);
    return category;
}

// A sale of `lines` made with menu version `version`.
inline transrec Sale(TDateTime when, std::uint32_t version, TOrderLines lines, const std::string& paymentType = "Cash",
                     double gratuity = -1)
{
    transrec sale;
    sale.dateTime = when;
    sale.menuVersion = version;
    sale.order.lines = std::move(lines);
    sale.paymentType = paymentType;
    sale.gratuity = gratuity;
    sale.registeredForVat = false;
    return sale;
}

inline tordlistitem Line(std::uint8_t category, std::uint8_t item, DetItemArray details = {})
{
    tordlistitem line;
    line.category = category;
    line.item = item;
    line.details = std::move(details);
    return line;
}

inline tordlistitem AmountDiscount(double amount)
{
    tordlistitem line;
    line.category = kDiscountCategory;
    line.item = kAmountDiscount;
    line.value = amount;
    return line;
}

// A stock purchase record as receiving goods writes it.
inline transrec Purchase(TDateTime when, const std::string& item, double unitPrice, double quantity,
                         std::uint8_t unitIndex)
{
    transrec record;
    record.dateTime = when;
    record.receiptHeader = item;
    record.gratuity = unitPrice;
    record.tendered = quantity;
    record.table = unitIndex;
    return record;
}

inline void WriteTransactions(const std::string& code, const std::vector<transrec>& records)
{
    // The start-up conversion makes the markers under which records keep their payment type.
    LoadTransactionFiles(TTerminalRole::Standalone);
    std::uint32_t counter = 0;
    for (transrec record : records) {
        record.number = counter;
        AddTransDirect(record, code, ++counter);
    }
}

inline stockrec StockItem(const std::string& name, std::uint8_t unit, stockprrecarray batches)
{
    stockrec item;
    item.Name = name;
    item.UnitIndex = unit;
    item.Batches = std::move(batches);
    return item;
}

// A report run over the store's files: history loaded at `today`, a writer into the store's
// folders (Save And Close as given), the live stock table.
class TReportRun {
public:
    TReportRun(const TReportsStore& store, TDateTime today, bool saveAndClose, std::uint32_t lookBackDays = 9999)
        : m_history(PreLoadSummary(today, lookBackDays)),
          m_writer(TWorksheetPlaces{store.Documents(), store.ShowFolder(), {}}, QLocale(QLocale::English, QLocale::UnitedStates))
    {
        m_writer.SetOptions({true, saveAndClose});
    }
    TStockTable& Stock() { return m_stock; }
    TWorksheetWriter& Writer() { return m_writer; }
    const TSummaryHistory& History() const { return m_history; }

    // Generates a report; returns the workbook it wrote (saved, else shown), read back.
    TReadWorkbook Generate(TSummaryKind kind, TDateTime start, TDateTime end)
    {
        TSummaryGen generator(m_history, m_stock, m_writer, TVatSettings{});
        m_writer.ResetCounters();
        m_saved.clear();
        generator.Generate(kind, "DATA.TXT", start, end);
        return ReadXlsx(m_writer.ShownPath().empty() ? LastSaved(kind) : m_writer.ShownPath());
    }
    TSummaryGen Generator() { return TSummaryGen(m_history, m_stock, m_writer, TVatSettings{}); }

    // The newest file of the kind's folder.
    std::string LastSaved(TSummaryKind kind) const
    {
        std::string newest;
        std::filesystem::file_time_type newestTime{};
        const std::string folder = m_writer.SumPath(SummaryKindText(kind));
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (newest.empty() || entry.last_write_time() >= newestTime) {
                newest = entry.path().string();
                newestTime = entry.last_write_time();
            }
        return newest;
    }

private:
    TSummaryHistory m_history;
    TWorksheetWriter m_writer;
    TStockTable m_stock;
    std::vector<std::string> m_saved;
};

} // namespace zentova::testing
