// sampleshop [--sales N [--days D]] [--stock N] <data folder>: writes the sample restaurant into
// a data folder named "dynamic" (its parent is the program folder) and prints who can sign in
// with which PIN; with --sales also N past sales over the D days before today (default 30), with
// --stock a stock of N items (pantry goods added to the restaurant's own). A folder that already
// holds settings or a menu is left alone; modules already chosen (BLD) are kept.
#include "sample_shop.h"

#include "common/exception.h"
#include "store/data_store.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;
using namespace zentova;

namespace {

std::optional<std::uint32_t> Count(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int Usage()
{
    std::cerr << "usage: sampleshop [--sales N [--days D]] [--stock N] <program folder>/dynamic\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    TSampleSales sales;
    sales.days = 30;
    std::uint32_t stockItems = 0;
    std::optional<std::string> folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "--sales" || argument == "--days" || argument == "--stock") && i + 1 < argc) {
            const auto value = Count(argv[++i]);
            if (!value || (argument == "--days" && *value == 0))
                return Usage();
            (argument == "--sales" ? sales.count : argument == "--days" ? sales.days : stockItems) = *value;
        } else if (!folder && !argument.starts_with("-")) {
            folder = argument;
        } else {
            return Usage();
        }
    }
    if (!folder)
        return Usage();
    fs::path dataDir = fs::absolute(*folder).lexically_normal();
    if (!dataDir.has_filename())
        dataDir = dataDir.parent_path();
    if (dataDir.filename() != "dynamic") {
        std::cerr << "sampleshop: the data folder must be the program folder's \"dynamic\" folder: "
                  << dataDir.string() << "\n";
        return 2;
    }
    try {
        TDataStore store(dataDir.parent_path().string());
        TDataStore::SetCurrent(&store);
        for (const char* code : {"CFG", "SET", "DAT"}) {
            if (fs::exists(DynCompat(code))) {
                std::cerr << "sampleshop: " << DynCompat(code) << " exists; nothing written.\n";
                return 1;
            }
        }
        const std::vector<TSamplePerson> people = WriteSampleShop(sales, stockItems);
        std::cout << "Sample shop \"The Harbour Kitchen\" written to " << store.DynamicDir() << "\n";
        if (sales.count > 0)
            std::cout << "with " << sales.count << " sales over the last " << sales.days << " days\n";
        std::cout << "Sign in with these PINs:\n";
        for (const TSamplePerson& person : people)
            std::cout << "  " << (person.manager ? "manager " : "waiter  ") << person.name << ": " << person.pin
                      << "\n";
    } catch (const Exception& error) {
        std::cerr << "sampleshop: " << error.ClassName() << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
