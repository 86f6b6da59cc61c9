// A private program folder installed as the data store for one menu test, with the menu file's
// bytes at hand.
#pragma once

#include "../store/scratch_folder.h"
#include "sales/menu_file.h"
#include "store/data_store.h"

#include <filesystem>
#include <string>

namespace zentova::testing {

class TMenuStore {
public:
    TMenuStore() { TDataStore::SetCurrent(&m_store); }
    ~TMenuStore() { TDataStore::SetCurrent(nullptr); }
    TMenuStore(const TMenuStore&) = delete;
    TMenuStore& operator=(const TMenuStore&) = delete;

    std::string Path() const { return m_store.DynCompat(kMenuFileCode); }
    bool Exists() const { return std::filesystem::exists(Path()); }
    std::string Bytes() const { return ReadFileBytes(Path()); }
    void Put(const std::string& bytes) const { WriteFileBytes(Path(), bytes); }

private:
    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
};

} // namespace zentova::testing
