// The reader's body: the passes themselves run on the main thread, which owns the shared state.
#include "net/network_reader.h"

#include "common/implicit_sync.h"
#include "net/socket_layer.h"
#include "net/terminal_sync.h"

#include <vector>

namespace zentova {

void tndreaderthread::ExecuteX()
{
    std::vector<TSocket> connections;
    while (!Terminated()) {
        // Taken back before the pass, so that a wake for what the pass does not see yet stays.
        m_sync.ClearReaderWake();
        ImplicitSynchronize(
            std::string(),
            [this, &connections] {
                m_sync.ndread();
                connections = m_sync.Connections();
            },
            this);
        // A message that arrives is read at once rather than at the next interval. A socket closed
        // meanwhile only brings the next pass forward, which takes the new list.
        if (TermSleep(kPassGapMs))
            break;
        if (connections.empty()) {
            if (TermSleep(kPassIntervalMs - kPassGapMs))
                break;
        } else {
            if (const TSocket wake = m_sync.ReaderWakeDescriptor(); wake != kInvalidSocket)
                connections.push_back(wake);
            SocketsWaitReadable(connections, static_cast<int>(kPassIntervalMs - kPassGapMs));
        }
    }
    ImplicitSynchronize(std::string(), [this] { m_sync.SendLogicalTerminations(); }, this);
}

} // namespace zentova
