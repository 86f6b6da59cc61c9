// A program folder of its own for a benchmark, installed as the data store while it lives, whose
// menu file "SET" holds many numbered copies of one menu version.
#pragma once

#include "sales/menu_file.h"
#include "sales/menu_versions.h"
#include "store/data_store.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace zentova::bench {

class TMenuFolder {
public:
    // "SET" holds `versions` copies, numbered 1 up, of the menu `fill` builds.
    TMenuFolder(const std::function<void(tsmen& state, const TCategoryPrinters& printers)>& fill,
                std::uint32_t versions)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentova-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern + "/";
        m_store = std::make_unique<TDataStore>(m_root + "program/", m_root + "tmp/");
        TDataStore::SetCurrent(m_store.get());

        TCategoryPrinters printers;
        tsmen state;
        TMenuVersions saver(state, printers);
        fill(state, printers);
        saver.SaveMenus(TListVersions::No, 46000.5);

        const std::string path = DynCompat(kMenuFileCode);
        std::string once;
        {
            std::ifstream in(path, std::ios::binary);
            once.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const std::string block = once.substr(kMenuFileHeaderSize);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const auto writeNumber = [&](std::uint32_t value) {
            for (int i = 0; i < 4; ++i)
                out.put(static_cast<char>(value >> (8 * i)));
        };
        writeNumber(versions);
        for (std::uint32_t version = 1; version <= versions; ++version) {
            writeNumber(version);
            out.write(block.data() + 4, static_cast<std::streamsize>(block.size() - 4));
        }
        out.close();
        m_fileBytes = std::filesystem::file_size(path);
    }
    ~TMenuFolder()
    {
        TDataStore::SetCurrent(nullptr);
        m_store.reset();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    TMenuFolder(const TMenuFolder&) = delete;
    TMenuFolder& operator=(const TMenuFolder&) = delete;

    // The size of "SET" as written.
    std::uintmax_t FileBytes() const { return m_fileBytes; }

private:
    std::string m_root;
    std::unique_ptr<TDataStore> m_store;
    std::uintmax_t m_fileBytes = 0;
};

} // namespace zentova::bench
