// A settings file as the program writes it, for terminals that start with chosen settings.
#pragma once

#include "../store/scratch_folder.h"

#include "store/data_store.h"
#include "store/settings.h"

#include <functional>
#include <string>

namespace zentova::testing {

inline std::string SettingsFile(const std::function<void(TSettingsRecord&)>& edit = {})
{
    TScratchFolder scratch;
    TDataStore store(scratch.Path() + "program/", scratch.Path() + "tmp/");
    TDataStore::SetCurrent(&store);
    TSettings settings;
    if (edit)
        edit(settings.Record());
    settings.SaveCfg();
    const std::string bytes = ReadFileBytes(store.DynCompat("CFG"));
    TDataStore::SetCurrent(nullptr);
    return bytes;
}

} // namespace zentova::testing
