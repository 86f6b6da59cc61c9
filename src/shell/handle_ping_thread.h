// The answer to the responsiveness ping (1026): a worker that waits until the terminal can take
// a touch again, then answers the asking endpoint.
#pragma once

#include "common/thread_x.h"

#include <functional>

namespace zentova {

class THandlePingThread : public TThreadX {
public:
    // `ready` is asked on the main thread every millisecond; once it answers true, `answer` runs
    // there. The worker frees itself.
    THandlePingThread(std::function<bool()> ready, std::function<void()> answer);
    std::string ClassName() const override { return "THandlePingThread"; }

protected:
    void ExecuteX() override;

private:
    std::function<bool()> m_ready;
    std::function<void()> m_answer;
};

} // namespace zentova
