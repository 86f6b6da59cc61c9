// The sample restaurant "The Harbour Kitchen": every data file a new installation needs to sell
// at once, written through the program's own writers into the current data store's folder.
#pragma once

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

// Writes BLD, CFG, USR, MSR, SET, MSD and SCN into the data folder of TDataStore::Current() and
// returns the people with their sign-in PINs.
std::vector<TSamplePerson> WriteSampleShop();

} // namespace zentova
