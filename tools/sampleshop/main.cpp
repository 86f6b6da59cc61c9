// sampleshop <data folder>: writes the sample restaurant into a data folder named "dynamic"
// (its parent is the program folder) and prints who can sign in with which PIN. A folder that
// already holds settings or a menu is left alone.
#include "sample_shop.h"

#include "common/exception.h"
#include "store/data_store.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using namespace zentova;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: sampleshop <program folder>/dynamic\n";
        return 2;
    }
    fs::path dataDir = fs::absolute(argv[1]).lexically_normal();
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
        for (const char* code : {"CFG", "SET"}) {
            if (fs::exists(DynCompat(code))) {
                std::cerr << "sampleshop: " << DynCompat(code) << " exists; nothing written.\n";
                return 1;
            }
        }
        const std::vector<TSamplePerson> people = WriteSampleShop();
        std::cout << "Sample shop \"The Harbour Kitchen\" written to " << store.DynamicDir() << "\n"
                  << "Sign in with these PINs:\n";
        for (const TSamplePerson& person : people)
            std::cout << "  " << (person.manager ? "manager " : "waiter  ") << person.name << ": " << person.pin
                      << "\n";
    } catch (const Exception& error) {
        std::cerr << "sampleshop: " << error.ClassName() << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
