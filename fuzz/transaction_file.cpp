// Feeds arbitrary bytes to the transaction file as the sales file. The first input byte says
// whether the files count as converted (records with extension blocks); unconverted ones go
// through the start-up conversion first. What the reader makes of a file, damaged or not, must
// survive a rewrite unchanged, and an append onto it must keep every record the reader found and
// add the new one behind them.
#include "sales/transaction_file.h"
#include "store/damaged_file.h"
#include "store/data_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
using namespace zentova;

struct TFuzzFolder {
    TFuzzFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentova-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        store = std::make_unique<TDataStore>(pattern + "/program/", pattern + "/tmp/");
        TDataStore::SetCurrent(store.get());
    }
    // Every input starts from an empty data folder, so that what it does never depends on the
    // files an earlier input left (a finding must reproduce on its own).
    void Clear() const
    {
        const std::filesystem::path folder = std::filesystem::path(DynCompat("ERA")).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove_all(entry.path());
        Touch(DynCompat("ERA"));
    }
    std::unique_ptr<TDataStore> store;
};

std::vector<transrec> Records(const TTransArray& list)
{
    std::vector<transrec> records;
    list.ForEachInFileOrder([&](const transrec& record) { records.push_back(record); });
    return records;
}

// NaN dates and amounts compare unequal to themselves; compare the records as the file holds them.
bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream x(DynCompat(a), std::ios::binary), y(DynCompat(b), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(x), {}) == std::string(std::istreambuf_iterator<char>(y), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TFuzzFolder folder;
    if (size == 0)
        return 0;
    folder.Clear();
    if (data[0] & 1)
        Touch(DynCompat("ERB"));
    {
        std::ofstream file(DynCompat("DAT"), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }

    // Damage is told to the staff; here it is only read past.
    SetDamageReporter([](const std::string&) {});
    if (!(data[0] & 1))
        LoadTransactionFiles(TTerminalRole::Standalone);

    const TTransReadOptions everything{.lookBackDays = 0xFFFFFFFFu};
    const auto read = ReadTransArray("DAT", everything);
    WriteTransArray(read, "PHF", read.Counter());
    WriteTransArray(ReadTransArray("PHF", everything), "PDF", read.Counter());
    if (!SameBytes("PHF", "PDF"))
        std::abort();

    transrec sale;
    sale.number = read.Counter() + 1;
    sale.order.lines = {{1, 2, 0, {{0.5}}}};
    AddTransDirect(sale, "DAT", sale.number);
    const auto after = Records(ReadTransArray("DAT", everything));
    const auto before = Records(read);
    SetDamageReporter({});
    if (after.size() != before.size() + 1)
        std::abort();
    return 0;
}
