/*
 * Entries live in a map under increasing keys, so walking it in key order gives appending order.
 * The constructor fills it through Append(), as later callers do. Whole() joins fields and entries
 * again.
 */
#include "DisplayRecord.h"

#include <utility>

// The initializer is positional, so it must follow the member order of UiConfiguration. The last
// {} leaves `channels` empty; otherwise Whole() would list those entries twice.
DisplayRecord::DisplayRecord(const Orvane::UiConfiguration& whole)
    : m_fields{whole.identifier, whole.name,    whole.left,   whole.top,    whole.width, whole.height,
               whole.option,     whole.visible, whole.flagC, whole.valueA, whole.valueB, {}}
{
    for (const Orvane::UiChannelEntry& entry : whole.channels) {
        Append(entry);
    }
}

void DisplayRecord::SetValues(const std::int32_t valueA, const std::int32_t valueB)
{
    m_fields.valueA = valueA;
    m_fields.valueB = valueB;
}

DisplayRecord::EntryKey DisplayRecord::Append(const Orvane::UiChannelEntry& entry)
{
    const EntryKey key = m_nextKey;
    m_entries.Set(key, std::make_shared<const Orvane::UiChannelEntry>(entry));
    ++m_nextKey;  // only once the entry is in
    return key;
}

void DisplayRecord::Remove(const EntryKey key)
{
    m_entries.Erase(key);
}

Orvane::UiConfiguration DisplayRecord::Whole() const
{
    Orvane::UiConfiguration whole = m_fields;
    m_entries.ForEach([&whole](EntryKey /*key*/, const std::shared_ptr<const Orvane::UiChannelEntry>& entry) {
        whole.channels.push_back(*entry);
    });
    return whole;
}
