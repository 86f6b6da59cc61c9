// The kitchen display's cards, their file and the cards made from kitchen tickets.
#include "kitchen/kitchen_display.h"

#include "common/exception.h"
#include "common/number_text.h"
#include "common/text_utils.h"
#include "kitchen/whole_number.h"
#include "store/damaged_file.h"
#include "store/file_channel.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace zentova {
namespace {

const std::string kHeader = "ZENTOVA KITCHEN DISPLAY 1";
// A text longer than this (a caption, a name) is kept cut to it.
constexpr std::size_t kLongestField = 4096;

// Tabs and line ends would end a field or a line; a backslash starts an escape.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text.substr(0, kLongestField)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& field, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

std::string DoubleText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const TKitchenRoleCards kNoCards;

} // namespace

std::string TKitchenCard::NumberText() const { return OrdDatToStr(number); }

std::string KitchenDisplayText(const std::map<std::string, TKitchenRoleCards>& roles,
                               const TKitchenAgeThresholds& thresholds)
{
    std::ostringstream out;
    out << kHeader << '\n' << "T\t" << thresholds.amberMinutes << '\t' << thresholds.redMinutes << '\n';
    const auto cards = [&](const std::string& role, const std::vector<TKitchenCard>& list, char state) {
        for (const auto& card : list) {
            out << "C\t" << Escape(role) << '\t' << state << '\t' << card.id << '\t' << card.number << '\t'
                << DoubleText(card.sent) << '\t' << Escape(card.table) << '\t' << Escape(card.waiter) << '\n';
            for (const auto& item : card.items) {
                out << "I\t" << item.quantity << '\t' << Escape(item.name) << '\n';
                for (const auto& extra : item.extras)
                    out << "E\t" << Escape(extra) << '\n';
            }
        }
    };
    for (const auto& [role, list] : roles) {
        cards(role, list.open, 'o');
        cards(role, list.bumped, 'b');
    }
    return out.str();
}

void ParseKitchenDisplayText(const std::string& text, std::map<std::string, TKitchenRoleCards>& roles,
                             TKitchenAgeThresholds& thresholds, std::size_t& damagedAt)
{
    roles.clear();
    thresholds = {};
    TKitchenCard* card = nullptr;
    std::size_t offset = 0;
    bool headerRead = false;
    // A card counts only once its line has read; its items follow it.
    const auto readLine = [&](const std::string& line) {
        if (!headerRead)
            return headerRead = line == kHeader;
        const std::vector<std::string> fields = SplitAt(line, '\t');
        if (fields[0] == "T" && fields.size() == 3) {
            TKitchenAgeThresholds read;
            if (!WholeNumber(fields[1], read.amberMinutes) || !WholeNumber(fields[2], read.redMinutes))
                return false;
            thresholds = read;
            return true;
        }
        if (fields[0] == "C" && fields.size() == 8) {
            TKitchenCard read;
            std::string role;
            if (!Unescape(fields[1], role) || (fields[2] != "o" && fields[2] != "b") || !WholeNumber(fields[3], read.id) ||
                !WholeNumber(fields[4], read.number) || !Unescape(fields[6], read.table) || !Unescape(fields[7], read.waiter))
                return false;
            if (std::from_chars(fields[5].data(), fields[5].data() + fields[5].size(), read.sent).ec != std::errc())
                return false;
            auto& list = fields[2] == "o" ? roles[role].open : roles[role].bumped;
            list.push_back(std::move(read));
            card = &list.back();
            return true;
        }
        if (fields[0] == "I" && fields.size() == 3 && card) {
            TKitchenCardItem item;
            if (!WholeNumber(fields[1], item.quantity) || !Unescape(fields[2], item.name))
                return false;
            card->items.push_back(std::move(item));
            return true;
        }
        if (fields[0] == "E" && fields.size() == 2 && card && !card->items.empty()) {
            std::string extra;
            if (!Unescape(fields[1], extra))
                return false;
            card->items.back().extras.push_back(std::move(extra));
            return true;
        }
        return false;
    };
    while (offset < text.size()) {
        const std::size_t end = text.find('\n', offset);
        if (end == std::string::npos || !readLine(text.substr(offset, end - offset))) {
            damagedAt = offset;
            return;
        }
        offset = end + 1;
    }
    damagedAt = text.size();
}

TKitchenDisplay::TKitchenDisplay(std::string path)
    : m_path(std::move(path))
{
    Load();
}

void TKitchenDisplay::Load()
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(m_path);
    if (bytes.empty())
        return;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t damagedAt = 0;
    ParseKitchenDisplayText(text, m_roles, m_thresholds, damagedAt);
    for (const auto& [role, cards] : m_roles) {
        for (const auto* list : {&cards.open, &cards.bumped}) {
            for (const auto& card : *list)
                m_nextId = std::max(m_nextId, card.id + 1);
        }
    }
    if (damagedAt == text.size())
        return;
    try {
        ReportDamagedFile(m_path, damagedAt, "The kitchen display goes on with the cards read before it.");
    } catch (const Exception& error) {
        // Without a copy the file is not saved over: the cards live in memory only.
        m_saveBlocked = true;
        TellDamage("The kitchen display file \"" + m_path + "\" is damaged at byte " + std::to_string(damagedAt) +
                   " and no copy of it could be made (" + error.what() +
                   "). Its cards are not saved until the file is moved away.");
    }
}

void TKitchenDisplay::Save() const
{
    if (m_saveBlocked)
        return;
    const std::string text = KitchenDisplayText(m_roles, m_thresholds);
    TFileChannel channel;
    channel.OpenRewrite(m_path);
    channel.Write(text.data(), text.size());
    channel.Close();
}

void TKitchenDisplay::Changed()
{
    ++m_version;
    Save();
}

std::uint64_t TKitchenDisplay::Add(const std::string& role, TKitchenCard card)
{
    card.id = m_nextId++;
    m_roles[role].open.push_back(std::move(card));
    Changed();
    return m_roles[role].open.back().id;
}

bool TKitchenDisplay::Bump(const std::string& role, std::uint64_t id)
{
    const auto found = m_roles.find(role);
    if (found == m_roles.end())
        return false;
    auto& open = found->second.open;
    const auto card = std::find_if(open.begin(), open.end(), [&](const TKitchenCard& c) { return c.id == id; });
    if (card == open.end())
        return false;
    auto& bumped = found->second.bumped;
    bumped.push_back(std::move(*card));
    open.erase(card);
    if (bumped.size() > kKeptBumped)
        bumped.erase(bumped.begin(), bumped.end() - kKeptBumped);
    Changed();
    return true;
}

bool TKitchenDisplay::Recall(const std::string& role)
{
    const auto found = m_roles.find(role);
    if (found == m_roles.end() || found->second.bumped.empty())
        return false;
    auto& open = found->second.open;
    TKitchenCard card = std::move(found->second.bumped.back());
    found->second.bumped.pop_back();
    const auto place = std::find_if(open.begin(), open.end(), [&](const TKitchenCard& c) { return c.id > card.id; });
    open.insert(place, std::move(card));
    Changed();
    return true;
}

void TKitchenDisplay::SetThresholds(const TKitchenAgeThresholds& thresholds)
{
    m_thresholds.amberMinutes = std::clamp(thresholds.amberMinutes, 1, 999);
    m_thresholds.redMinutes = std::clamp(thresholds.redMinutes, m_thresholds.amberMinutes, 999);
    Changed();
}

std::vector<std::string> TKitchenDisplay::Roles() const
{
    std::vector<std::string> roles;
    for (const auto& entry : m_roles)
        roles.push_back(entry.first);
    return roles;
}

const TKitchenRoleCards& TKitchenDisplay::Cards(const std::string& role) const
{
    const auto found = m_roles.find(role);
    return found == m_roles.end() ? kNoCards : found->second;
}

std::vector<TRoleCard> KitchenCards(const std::vector<TKitchenTicket>& tickets, const transrec& order,
                                    const TCategoryList& categories)
{
    std::vector<TRoleCard> cards;
    for (const auto& ticket : tickets) {
        if (ticket.lines.empty())
            continue;
        const tordlistitem& line = ticket.lines.front();
        const tmenu& category = categories.at(line.category);
        const std::string name = line.item < category.items.size() ? category.items[line.item].caption : std::string();
        const std::string role = ticket.Role();
        if (category.IsExtras() && !ticket.IsCancellation() && !cards.empty() && cards.back().role == role &&
            !cards.back().card.IsCancellation()) {
            cards.back().card.items.back().extras.push_back(name);
            continue;
        }
        TKitchenCard card;
        card.table = std::to_string(order.table + 1);
        card.waiter = order.user;
        card.number = ticket.number;
        card.sent = order.dateTime;
        card.items.push_back({name, static_cast<std::uint32_t>(ticket.lines.size()), {}});
        cards.push_back({role, std::move(card)});
    }
    return cards;
}

} // namespace zentova
