// Browser ordering in the main window: on the server terminal the handheld server and its
// exchange over the terminal network; on the browser-ordering instance its name screens, the
// handheld pages over the sales road's screens, and the page requests the server hands it.
#include "shell/ui/main_window.h"

#include "common/number_locale.h"
#include "handheld/browser_ordering.h"
#include "handheld/handheld_service.h"
#include "handheld/handheld_threads.h"
#include "kitchen/kitchen_web.h"
#include "handheld/ui/name_screens.h"
#include "handheld/ui/terminal_handheld_screens.h"
#include "net/terminal_network.h"
#include "net/terminal_sync.h"
#include "printing/printers.h"
#include "shell/program_threads.h"
#include "shell/programs.h"
#include "shell/screen_flow.h"
#include "shell/version_info.h"
#include "store/user_activity_log.h"
#include "store/users.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>
#include <vector>

namespace zentova {
namespace {

constexpr char kPageRequestCode = 11;
constexpr char kPageResponseCode = 12;

// Whether the process is still a browser-ordering instance (and not another program that has
// since been given its number).
bool IsRunningInstance(THandheldProcess process)
{
    if (!ProcessRunning(process))
        return false;
    std::ifstream file("/proc/" + std::to_string(process) + "/cmdline", std::ios::binary);
    const std::string command((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return command.ends_with(std::string("\0client\0html\0", 13));
}

// The handheld server's messages over the terminal network, and its instances as processes of
// this program.
class TNetworkHandheldExchange : public THandheldExchange {
public:
    explicit TNetworkHandheldExchange(TTerminalSync& sync) : m_sync(sync) {}
    // The threads that end instances after their time go with this program: an instance that
    // has not ended by itself when the terminal closes gets the same time once more and is then
    // ended here, so that none outlives it.
    ~TNetworkHandheldExchange() override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInstanceKillTimeoutMs);
        while (std::ranges::any_of(m_ended, IsRunningInstance) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const THandheldProcess process : m_ended) {
            if (IsRunningInstance(process))
                ::kill(static_cast<pid_t>(process), SIGKILL);
        }
    }

    void SendAccepted(TSocket socket) override { m_sync.SendActivateHTMLThrough(socket); }
    void SendPageRequest(TSocket socket, const std::string& text) override { m_sync.SendSubmissionThrough(socket, text); }
    void RequestQueued() override { m_sync.WakeReader(); }
    void SendTerminate(TSocket socket) override { m_sync.SendTerminationTo(socket); }
    std::optional<THandheldProcess> StartInstance() override
    {
        return RunProgram(ProgramFile(), "client html", {}, TStartErrors::Quiet, TShowMode::Hidden);
    }
    void KillProcess(THandheldProcess process, int timeoutMs) override
    {
        std::erase_if(m_ended, [](THandheldProcess ended) { return !IsRunningInstance(ended); });
        m_ended.push_back(process);
        KillProcessST(process, timeoutMs);
    }

private:
    TTerminalSync& m_sync;
    std::vector<THandheldProcess> m_ended;
};

} // namespace

THandheldHooks Tmfrm::HandheldHooks()
{
    THandheldHooks hooks;
    auto lists = [this]() -> THandheldServer* { return m_handheldService ? m_handheldService->Server() : nullptr; };
    hooks.acceptInstance = [lists](TSocket instance) {
        if (THandheldServer* server = lists())
            server->ActivateHTML(instance);
    };
    hooks.nextPageRequests = [lists]() -> std::vector<std::pair<TSocket, std::string>> {
        THandheldServer* server = lists();
        return server ? server->TakeHTMLSubmissions() : std::vector<std::pair<TSocket, std::string>>{};
    };
    hooks.pageResponse = [lists](TSocket instance, const std::string& response) {
        THandheldServer* server = lists();
        if (!server || server->ActiveHTMLByClientHandle(instance) < 0)
            return false;
        server->AddHTMLResponse(std::string(1, kPageResponseCode) + response, instance);
        return true;
    };
    hooks.clientGone = [lists](TSocket client) {
        if (THandheldServer* server = lists())
            server->ConnectionLost(client);
    };
    hooks.pageRequest = [this](const std::string& request) {
        HandlePageRequest(std::string(1, kPageRequestCode) + request);
    };
    return hooks;
}

THandheldService& Tmfrm::HandheldService()
{
    if (!m_handheldService) {
        m_handheldExchange = std::make_unique<TNetworkHandheldExchange>(m_network->Sync());
        m_handheldService = std::make_unique<THandheldService>(*m_handheldExchange, ProgramVersionInfo().FileVersion);
        m_handheldService->SetKitchenWeb(&KitchenWeb());
    }
    return *m_handheldService;
}

void Tmfrm::SetHandheldLimit(int limit)
{
    HandheldService().SetInstanceLimit(limit);
}

bool Tmfrm::StartHandheldServer(int& port)
{
    HandheldService();
    // The handheld server serves the kitchen pages too, on the same port.
    m_kitchenPages.reset();
    // A port that cannot be used leaves the handheld server off.
    if (!m_handheldService->StartHTMLServer(port)) {
        UpdateKitchenPages();
        return false;
    }
    std::cerr << "zentova: handheld server on port " << port << '\n';
    return true;
}

int Tmfrm::HandheldServerPort() const
{
    return m_handheldService && m_handheldService->Running() ? m_handheldService->Port() : 0;
}

void Tmfrm::StopHandheldServer()
{
    if (m_handheldService)
        m_handheldService->StopHTMLServer();
    UpdateKitchenPages();
}

void Tmfrm::RegisterHandheldScreens()
{
    if (!m_mode.IsHTML)
        return;
    Register<TPDANameScreen>(TScreenCode::CDisp);
    Register<TPDANameScreen>(TScreenCode::CName);
    TTerminalHandheldParts parts;
    parts.flow = m_flow.get();
    parts.signIn = m_signInPanel;
    parts.tableScreen = m_tableScreen;
    parts.saleScreen = m_saleScreen;
    parts.payment = m_payment.get();
    parts.tables = m_tables.get();
    parts.sales = m_sales.get();
    parts.userName = [this] {
        const int user = m_users->CurrentUser();
        if (user < 0 || user >= static_cast<int>(m_users->Users().size()))
            return std::string();
        return m_users->Users()[static_cast<std::size_t>(user)].name;
    };
    parts.decimalSeparator = [] { return DecimalSeparator(); };
    m_handheldScreens = std::make_unique<TTerminalHandheldScreens>(std::move(parts));
    m_browserOrdering = std::make_unique<TBrowserOrdering>(*m_handheldScreens);
    SetPageSender([this](const std::string& keyAndPage) { m_network->Sync().SendResponseThrough(keyAndPage); });
    // Receipts are printed on the printer chosen for the handheld's name.
    m_printers->SetReceiptComputerName([this] { return m_browserOrdering->State().pdaName; });
}

void Tmfrm::HandlePageRequest(const std::string& message)
{
    if (!m_browserOrdering)
        return;
    auto* thread = new THandleHTMLResponseThread(
        message, *m_browserOrdering,
        [this](const std::string& keyAndPage) {
            if (m_pageSender)
                m_pageSender(keyAndPage);
        },
        [this](const std::string& text) {
            m_activityLog.Add("Page request failed: " + text);
            std::cerr << "zentova: page request failed: " << text << '\n';
        });
    thread->Resume();
}

} // namespace zentova
