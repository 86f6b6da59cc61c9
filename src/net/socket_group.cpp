// Socket groups on epoll: readiness is level-triggered, so a member that was not fully read
// comes back on the next wait.
#include "net/socket_group.h"

#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace zentova {

TSocketGroup::TSocketGroup()
    : m_descriptor(epoll_create1(EPOLL_CLOEXEC))
{
}

TSocketGroup::~TSocketGroup()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool TSocketGroup::Add(TSocket socket, std::uint64_t tag, TWatch watch)
{
    epoll_event event{};
    // No EPOLLET flag is set, so readiness is level-triggered. EPOLLRDHUP also wakes an input
    // watcher when the peer shuts down its writing side; an output watcher waits only for room to
    // write.
    event.events = watch == TWatch::Input ? EPOLLIN | EPOLLRDHUP : EPOLLOUT;
    // The tag is returned verbatim by Wait, so a server can use kListeningTag to tell its
    // listening socket from its connections.
    event.data.u64 = tag;
    if (epoll_ctl(m_descriptor, EPOLL_CTL_ADD, socket, &event) != 0)
        return SocketFailWithSystemError(errno);
    return true;
}

bool TSocketGroup::Remove(TSocket socket)
{
    if (epoll_ctl(m_descriptor, EPOLL_CTL_DEL, socket, nullptr) != 0)
        return SocketFailWithSystemError(errno);
    return true;
}

bool TSocketGroup::Wait(int timeoutMs, std::vector<std::uint64_t>& readyTags, int maxReady)
{
    readyTags.clear();
    if (maxReady <= 0)
        return SocketFailWithSystemError(EINVAL);
    // The event buffer is allocated on each call and sized by maxReady; members beyond it stay
    // ready and come back on the next wait.
    std::vector<epoll_event> events(static_cast<std::size_t>(maxReady));
    int count = epoll_wait(m_descriptor, events.data(), maxReady, timeoutMs);
    if (count < 0)
        return errno == EINTR || SocketFailWithSystemError(errno);
    for (int index = 0; index < count; ++index)
        readyTags.push_back(events[static_cast<std::size_t>(index)].data.u64);
    return true;
}

} // namespace zentova
