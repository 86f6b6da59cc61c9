// Starting and stopping the handheld server.
#include "handheld/handheld_service.h"

#include "common/exception.h"
#include "common/sync_terminate.h"
#include "handheld/handheld_threads.h"
#include "kitchen/kitchen_web.h"
#include "net/http_server.h"

namespace zentova {

THandheldService::THandheldService(THandheldExchange& exchange, std::string programVersion)
    : m_exchange(exchange)
    , m_programVersion(std::move(programVersion))
{
}

THandheldService::~THandheldService()
{
    StopHTMLServer();
}

bool THandheldService::StartHTMLServer(int& port)
{
    if (Running())
        return true;
    auto server = std::make_unique<THandheldServer>(m_exchange, m_instanceLimit);
    THandheldServer* lists = server.get();
    try {
        // The provider hands the request to the lists on the main thread; its connection waits
        // for the page in the reply, without a thread.
        m_web = new THTTPServer(
            port,
            [lists, kitchen = m_kitchen](const std::string& target, const std::string& peer, THTTPReply reply) {
                if (kitchen && TKitchenWeb::IsKitchenTarget(target))
                    kitchen->Answer(target, peer, std::move(reply));
                else
                    HandleHTTPGet(*lists, target, std::move(reply));
            },
            m_programVersion);
    } catch (const Exception&) {
        return false;
    }
    m_server = std::move(server);
    m_port = port;
    m_controller = new THTMLClientController(*m_server);
    m_controller->Resume();
    return true;
}

void THandheldService::SetInstanceLimit(int limit)
{
    m_instanceLimit = limit;
    if (m_server)
        m_server->SetInstanceLimit(limit);
}

void THandheldService::StopHTMLServer()
{
    if (!Running())
        return;
    VCLSyncTerminate(m_controller);
    m_server->TermAll(); // also when the controller never got to it
    VCLSyncTerminate(m_web);
    m_server.reset();
}

} // namespace zentova
