// What a terminal sends over the terminal network: its own changes (to the server, which
// relays them, or from the server to every client), requests and answers, and everything a
// joining terminal is given. Sends are queued and never waited for; reading and applying
// messages is terminal_sync.cpp's.
#include "net/terminal_sync.h"

#include "net/net_set_client.h"
#include "net/net_set_server.h"
#include "sales/tables.h"
#include "stock/stock_table.h"
#include "store/users.h"

namespace zentova {

void TTerminalSync::SendLogicalTerminations()
{
    if (IsServer())
        SendToAll(CodeMessage(TNetCode::LogicalTermination));
}

void TTerminalSync::SendOrderThrough(std::size_t table)
{
    if (m_role == TSyncRole::None || !m_parts.tables || table >= m_parts.tables->Count())
        return;
    const std::string message = WriteOrder(static_cast<std::uint8_t>(table), m_parts.tables->Order(table));
    IsServer() ? SendToAll(message) : SendToServer(message);
}

void TTerminalSync::SendLanActiveThrough(int user)
{
    if (m_role == TSyncRole::None || !m_parts.users || user < 0 ||
        user >= static_cast<int>(m_parts.users->Users().size()))
        return;
    const std::string message = WriteLanActive(user, m_parts.users->Users()[static_cast<std::size_t>(user)].signedIn);
    IsServer() ? SendToAll(message) : SendToServer(message);
}

void TTerminalSync::SendRequestWriteThrough() { SendToServer(CodeMessage(TNetCode::RequestWrite)); }
void TTerminalSync::SendConfirmWriteThrough() { SendToServer(CodeMessage(TNetCode::ConfirmWrite)); }
void TTerminalSync::SendRequestAllThrough() { SendToServer(CodeMessage(TNetCode::RequestAll)); }
void TTerminalSync::SendRequestTimeThrough() { SendToServer(CodeMessage(TNetCode::RequestTime)); }
void TTerminalSync::SendHtmlReady() { SendToServer(CodeMessage(TNetCode::HtmlReady)); }

void TTerminalSync::SendStockThrough(const std::string& stockMessage)
{
    IsServer() ? SendToAll(stockMessage) : SendToServer(stockMessage);
}

void TTerminalSync::SendTmaxThrough(std::int32_t difference)
{
    SendToServer(WriteCounterChange(TNetCode::TransactionCounter, difference));
}

void TTerminalSync::SendOmaxThrough(std::int32_t difference)
{
    SendToServer(WriteCounterChange(TNetCode::OrderCounter, difference));
}

void TTerminalSync::SendPrintDocument(const TNetworkPrintJob& job)
{
    SendToServer(WritePrintJob(job));
}

void TTerminalSync::SendOpenDrawer(const std::string& printerName)
{
    SendToServer(WriteTextMessage(TNetCode::OpenDrawer, printerName));
}

void TTerminalSync::SendKitchenCards(const std::string& cards)
{
    SendToServer(WriteTextMessage(TNetCode::KitchenCards, cards));
}

void TTerminalSync::SendResponseThrough(const std::string& response)
{
    SendToServer(WriteTextMessage(TNetCode::PageResponse, response));
}

void TTerminalSync::SendActivateHTMLThrough(TSocket instance)
{
    if (IsServer())
        SendTo(instance, CodeMessage(TNetCode::HtmlActivate));
}

void TTerminalSync::SendTerminationTo(TSocket client)
{
    if (IsServer())
        SendTo(client, CodeMessage(TNetCode::LogicalTermination));
}

void TTerminalSync::SendSubmissionThrough(TSocket instance, const std::string& request)
{
    SendTo(instance, WriteTextMessage(TNetCode::PageRequest, request));
}

void TTerminalSync::SendAllThrough(TSocket client)
{
    // A free table with lines (a lost terminal's, given back) is sent too: a joiner that took it
    // for empty would send it back without them.
    if (m_parts.tables)
        for (std::size_t table = 0; table < m_parts.tables->Count() && table <= 0xFF; ++table)
            if (const ordlisttype& order = m_parts.tables->Order(table); !order.IsFree() || !order.lines.empty())
                SendTo(client, WriteOrder(static_cast<std::uint8_t>(table), order));
    if (m_parts.users) {
        const TUserList& users = m_parts.users->Users();
        for (std::size_t user = 0; user < users.size(); ++user)
            if (users[user].signedIn)
                SendTo(client, WriteLanActive(static_cast<int>(user), true));
    }
    if (m_parts.stock)
        for (std::size_t item = 0; item < m_parts.stock->Count() && item <= 0xFFFF; ++item)
            m_parts.stock->SendStockLineThrough([&](const std::string& line) { SendTo(client, line); },
                                                static_cast<std::uint16_t>(item));
    // The order counter is never stored, so a terminal that joins starts it at 0: it learns the
    // numbers given out so far as one difference.
    if (m_parts.tables && m_parts.tables->OrderCounter() != 0)
        SendTo(client, WriteCounterChange(TNetCode::OrderCounter, static_cast<std::int32_t>(m_parts.tables->OrderCounter())));
}

void TTerminalSync::RequestWrite()
{
    m_writeGranted = false;
    SendRequestWriteThrough();
}

void TTerminalSync::ReleaseWrite()
{
    m_writeGranted = false;
    SendConfirmWriteThrough();
}

void TTerminalSync::SendToAll(const std::string& message)
{
    if (!m_server)
        return;
    // Sends are queued, never waited for; a client that does not take what is sent to it is
    // dropped once its queue is full, and the others go on.
    m_server->PushPacket(message, m_server->GetThreadSafeClientList());
}

void TTerminalSync::SendToServer(const std::string& message)
{
    if (m_client)
        m_client->PushPacket(message);
}

void TTerminalSync::SendTo(TSocket client, const std::string& message)
{
    if (m_server)
        m_server->PushPacket(message, client);
}

} // namespace zentova
