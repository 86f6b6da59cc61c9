// The sample restaurant "The Harbour Kitchen": every data file a new installation needs to sell
// at once, written through the program's own writers into the current data store's folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

// Someone who can sign in to the sample shop.
struct TSamplePerson {
    std::string name;
    std::uint16_t pin = 0;
    bool manager = false;
};

// Past sales to write with the shop: `count` sales spread evenly over the `days` days before
// today, each rung up on a table and saved as the terminal saves a paid sale.
struct TSampleSales {
    std::uint32_t count = 0;
    std::uint32_t days = 1;
};

// Writes BLD (unless the modules are chosen already), CFG, USR, MSR, PAY, SET, MSD and SCN (and
// with sales the file DAT and its markers) into the data folder of TDataStore::Current() and
// returns the people with their sign-in PINs.
// The stock holds the restaurant's own items, and pantry goods besides up to `stockItems` items.
std::vector<TSamplePerson> WriteSampleShop(const TSampleSales& sales = {}, std::size_t stockItems = 0);

} // namespace zentova
