// The list of transactions a file read gives: its records in file order, the ones the read left
// out kept in their places, and what a second read of the same file brings that is new. Reading
// and writing the files is transaction_file.cpp's.
#include "sales/transaction_file.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace zentova {

std::uint64_t RecordIdentity(const transrec& record)
{
    std::string key;
    const auto add = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    add(record.number);
    add(record.dateTime);
    add(record.menuVersion);
    add(record.table);
    add(record.gratuity);
    add(record.tendered);
    key += record.user;
    key += '\0';
    for (const tordlistitem& line : record.order.lines) {
        add(line.category);
        add(line.item);
        add(line.value);
    }
    return std::hash<std::string>{}(key);
}

void TTransArray::Remove(std::size_t index)
{
    m_removed.push_back(RecordIdentity(m_records[index]));
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto& leftOut : m_leftOut)
        if (leftOut.before > index)
            --leftOut.before;
}

void TTransArray::ForEachInFileOrder(const std::function<void(const transrec&)>& visit) const
{
    auto leftOut = m_leftOut.begin();
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        for (; leftOut != m_leftOut.end() && leftOut->before <= i; ++leftOut)
            visit(leftOut->record);
        visit(m_records[i]);
    }
    for (; leftOut != m_leftOut.end(); ++leftOut)
        visit(leftOut->record);
}

std::size_t TTransArray::KeepAppendedSince(const TTransArray& fresh)
{
    // How often each record was seen when the list was read; each copy in the fresh read
    // accounts for one, and what is left over is new.
    std::unordered_map<std::uint64_t, std::size_t> seen;
    ForEachInFileOrder([&seen](const transrec& record) { ++seen[RecordIdentity(record)]; });
    for (const std::uint64_t removed : m_removed)
        ++seen[removed];
    std::size_t added = 0;
    fresh.ForEachInFileOrder([&](const transrec& record) {
        const auto known = seen.find(RecordIdentity(record));
        if (known != seen.end() && known->second > 0) {
            --known->second;
            return;
        }
        Add(record);
        ++added;
    });
    m_counter = std::max(m_counter, fresh.Counter());
    return added;
}

} // namespace zentova
