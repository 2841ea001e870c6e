// The display record as the application keeps it and the storage holds it:
// its fields, and its channel entries shared between versions. A change of a
// field or of one entry costs O(log n) whatever the number of entries, and
// copying the record costs O(1); the engine's whole record
// (Orvane::UiConfiguration) is built only by Whole(), when it is read.
#ifndef CASHVIGIL_DISPLAY_RECORD_H
#define CASHVIGIL_DISPLAY_RECORD_H

#include "PersistentMap.h"
#include "orvane_sdk.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A value type: copies are independent (a change of one is never seen by
// another), and copies on different threads may be used at the same time;
// one copy is used by one thread at a time.
class DisplayRecord {
public:
    // Names one entry; a record never gives out the same key twice.
    using EntryKey = std::uint64_t;

    // Empty texts, no entries, zero values.
    DisplayRecord() = default;
    // The fields of `whole`, and its entries in its order.
    explicit DisplayRecord(const Orvane::UiConfiguration& whole);

    // Every field but the entries (its `channels` list is always empty).
    const Orvane::UiConfiguration& Fields() const { return m_fields; }
    void SetVisible(bool visible) { m_fields.visible = visible; }
    void SetValues(std::int32_t valueA, std::int32_t valueB);

    // Adds `entry` after every entry held and returns its key. Strong
    // guarantee.
    EntryKey Append(const Orvane::UiChannelEntry& entry);
    // Takes the entry out; the others keep their order. A key not held is
    // ignored. Strong guarantee.
    void Remove(EntryKey key);
    std::size_t EntryCount() const { return m_entries.Size(); }

    // The engine's record: the fields and a copy of every entry, in the order
    // they were appended. O(n).
    Orvane::UiConfiguration Whole() const;

private:
    using Entries = PersistentMap<EntryKey, std::shared_ptr<const Orvane::UiChannelEntry>>;

    Orvane::UiConfiguration m_fields;  // `channels` stays empty
    Entries m_entries;                 // by key, and keys grow: appending order
    EntryKey m_nextKey = 0;
};

#endif  // CASHVIGIL_DISPLAY_RECORD_H
