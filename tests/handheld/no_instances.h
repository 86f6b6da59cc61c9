// A handheld exchange that starts no browser-ordering instance: for tests of the web server's
// other pages (the kitchen display).
#pragma once

#include "handheld/handheld_server.h"

namespace zentova::testing {

class TNoInstances : public THandheldExchange {
public:
    void SendAccepted(TSocket) override {}
    void SendPageRequest(TSocket, const std::string&) override {}
    void RequestQueued() override {}
    void SendTerminate(TSocket) override {}
    std::optional<THandheldProcess> StartInstance() override { return std::nullopt; }
    void KillProcess(THandheldProcess, int) override {}
};

} // namespace zentova::testing
