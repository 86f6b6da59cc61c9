// A stand-alone terminal's printers with ESC/POS printers in a scratch data folder, for the
// tests of thermal printing.
#pragma once

#include "printing/escpos_printers.h"
#include "printing/printers.h"

#include "../store/scratch_folder.h"
#include "common/implicit_sync.h"
#include "fake_print_system.h"
#include "store/data_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zentova::testing {

inline std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline TEscPosPrinter NetworkPrinter(const std::string& name, const std::string& address, int width = kEscPosWideDots,
                                     TEscPosCutter cutter = TEscPosCutter::Cuts)
{
    return {name, TEscPosConnection::Network, address, width, cutter};
}

class EscPosTest : public ::testing::Test {
protected:
    EscPosTest()
    {
        TDataStore::SetCurrent(&m_store);
        std::filesystem::create_directories(m_store.DynamicDir());
        m_system->installed = {"Laser"};
        m_system->printers["Laser"];
    }
    ~EscPosTest() override { TDataStore::SetCurrent(nullptr); }

    // A stand-alone terminal whose receipt printer is `receipt`, with the ESC/POS printers.
    TPrinters& Terminal(const std::string& receipt, const std::vector<TEscPosPrinter>& escPos,
                        TEscPosSpoolLimits limits = {}, TTerminalRole role = TTerminalRole::Standalone)
    {
        TEscPosPrinters file;
        for (const auto& printer : escPos)
            file.Put(printer);
        file.Save();
        m_settings = std::make_unique<TSettings>(role, "TILL-1");
        m_settings->Record().Printer(TPrinterRole::Receipt).printerName = receipt;
        m_printers = std::make_unique<TPrinters>(*m_settings, m_categories, m_system, TEscPosRawQueueSend{}, limits);
        m_printers->LoadEscPosPrinters();
        m_printers->RefreshPrinters();
        return *m_printers;
    }

    std::string Path(const std::string& code) const { return m_store.DynCompat(code); }

    // Stops the printers and shows every soft error their workers reported, so that none is
    // left to a collector that is gone by the time it would be shown.
    void StopAndShowSoftErrors()
    {
        m_printers.reset();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        ModalWaitUntil([&] { return std::chrono::steady_clock::now() > until; });
    }

    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path()};
    std::shared_ptr<TFakePrintSystem> m_system = std::make_shared<TFakePrintSystem>();
    TCategoryPrinters m_categories;
    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TPrinters> m_printers;
};

} // namespace zentova::testing
