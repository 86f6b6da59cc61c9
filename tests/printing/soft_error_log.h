// Collects the soft errors that the main thread is asked to show, for as long as it lives.
#pragma once

#include "common/soft_error.h"

#include <mutex>
#include <string>
#include <vector>

namespace zentova::testing {

class TSoftErrorLog {
public:
    TSoftErrorLog()
    {
        SetSoftErrorAlert([this](const std::string& text) {
            std::lock_guard lock(m_guard);
            m_texts.push_back(text);
        });
    }
    ~TSoftErrorLog() { SetSoftErrorAlert({}); }
    TSoftErrorLog(const TSoftErrorLog&) = delete;
    TSoftErrorLog& operator=(const TSoftErrorLog&) = delete;

    std::vector<std::string> Texts() const
    {
        std::lock_guard lock(m_guard);
        return m_texts;
    }

private:
    mutable std::mutex m_guard;
    std::vector<std::string> m_texts;
};

} // namespace zentova::testing
