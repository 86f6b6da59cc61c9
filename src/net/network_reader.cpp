// The reader's body: the passes themselves run on the main thread, which owns the shared state.
#include "net/network_reader.h"

#include "common/implicit_sync.h"
#include "net/terminal_sync.h"

namespace zentova {

void tndreaderthread::ExecuteX()
{
    while (!Terminated()) {
        ImplicitSynchronize(std::string(), [this] { m_sync.ndread(); }, this);
        if (TermSleep(kPassIntervalMs))
            break;
    }
    ImplicitSynchronize(std::string(), [this] { m_sync.SendLogicalTerminations(); }, this);
}

} // namespace zentova
