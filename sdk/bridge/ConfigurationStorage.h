// The engine's configurer: keeps the channel, log and display records by
// identifier, announces every store to the notifier and relays the engine's
// reports to the host's listeners.
#ifndef CASHVIGIL_CONFIGURATION_STORAGE_H
#define CASHVIGIL_CONFIGURATION_STORAGE_H

#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include "BufferedNotifier.h"
#include "ChannelRecord.h"
#include "DisplayRecord.h"
#include "IdentifierHash.h"
#include "PersistentMap.h"
#include "RecordLock.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <unicode/unistr.h>

#include <ace/Thread_Mutex.h>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

// Threads: host threads store, remove and manage listeners; engine threads
// read (also the notifier's worker, from inside a delivery) and report.
// Records are published by pointer: every stored record is immutable and
// shared; a store swaps the pointer under the record lock, a read takes the
// pointer under the lock and copies the record after releasing it, so
// neither side ever waits for the other's copy, and a replaced record goes
// with its last reader. A store finds the record it replaces by hash: O(1)
// in the number of records; a channel's store through its handle finds it
// without any lookup, and announces it without searching the notifier's
// pending identifiers when it is pending already, so that a change on a
// large site touches little memory beyond the channel's own. A channel's
// record is held as a ChannelRecord,
// whose event lists are shared between versions, and a channel hands it
// over shared: a change copies a few texts, not the lists. The display
// record is held as a DisplayRecord, whose entries are shared between
// versions: storing one costs the host O(1) in its entries. The engine's
// whole records are built by the reads that ask for them. The identifiers of
// each kind are kept in a map shared between versions too, published the
// same way: a new or removed identifier costs O(log n) (and, now and then,
// the growth of the hash table: amortised O(1)), and a List walks the
// version it took. Locks: the record lock is held only to look an
// identifier up and swap or take a pointer; a store announces after
// releasing it (the record is stored by then), so it is never held while the
// notifier's lock is waited for. The store lock orders the host's stores and
// removals (the engine never takes it). The listener lock is held while
// listeners are called and is never held together with the record lock.
class ConfigurationStorage final : public Orvane::DelegatedApplicationConfigurer {
private:
    template <typename Record>
    struct Cell;

public:
    // A channel's own way to its record in the storage: null until the
    // channel's first store through it, which sets it. Later stores through
    // it reach the record without looking the identifier up, so a change
    // costs the host no search and no cache misses in the storage's indexes,
    // whatever the number of channels.
    using ChannelHandle = std::shared_ptr<Cell<ChannelRecord>>;

    // `notifier` is not owned and must outlive the storage. Null throws
    // std::runtime_error("Bogus application instance.").
    explicit ConfigurationStorage(BufferedNotifier* notifier);
    ~ConfigurationStorage();

    ConfigurationStorage(const ConfigurationStorage&) = delete;
    ConfigurationStorage& operator=(const ConfigurationStorage&) = delete;

    // Store a copy under `identifier` (replacing any), then announce it, also
    // when nothing changed.
    void SetChannel(const icu::UnicodeString& identifier, const Orvane::ChannelConfiguration& record);
    // The same as storing record->Whole(), without a copy: `record` itself is
    // kept, shared, and nobody may change it any more. Null throws
    // std::invalid_argument.
    void SetChannel(const icu::UnicodeString& identifier, std::shared_ptr<const ChannelRecord> record);
    // The same as SetChannel(record->Identifier(), record), through `handle`:
    // when it is set and its identifier still held, the record is swapped in
    // directly; otherwise (null, or the channel removed since) the record is
    // stored by its identifier and `handle` set to where it went. `handle`
    // is the caller's, used on one thread at a time. Null `record` throws
    // std::invalid_argument.
    void SetChannel(ChannelHandle& handle, std::shared_ptr<const ChannelRecord> record);
    void SetLog(const icu::UnicodeString& identifier, const Orvane::LogConfiguration& record);
    void SetUi(const icu::UnicodeString& identifier, const Orvane::UiConfiguration& record);
    // The same as storing display.Whole(), at the cost of a copy of
    // `display`: O(1), whatever its number of entries.
    void SetUi(const icu::UnicodeString& identifier, const DisplayRecord& display);
    // Erases the channel record; announces nothing. A miss is ignored.
    void RemoveChannel(const icu::UnicodeString& identifier);

    // Appends `listener` (duplicates kept; not owned).
    void AddListener(PosApplicationListener* listener);
    // Erases the first occurrence; a pointer not listed is ignored. Once it
    // returns, the removed entry is not called again: a Report in progress on
    // another thread has ended, and one in progress on this thread (the caller
    // is a listener) skips it.
    void RemoveListener(PosApplicationListener* listener);

    // Configurer operations, for the engine's threads.
    std::list<icu::UnicodeString> ListChannels() override;
    std::list<icu::UnicodeString> ListLogs() override;
    std::list<icu::UnicodeString> ListUis() override;
    // Copies; an identifier not held throws Orvane::UnknownIdentifierException.
    // The channel and display records are built whole here, from the
    // version taken (the display's in O(n) in its entries), on the engine's
    // thread.
    Orvane::ChannelConfiguration GetChannelConfiguration(const icu::UnicodeString& identifier) override;
    Orvane::LogConfiguration GetLogConfiguration(const icu::UnicodeString& identifier) override;
    Orvane::UiConfiguration GetUiConfiguration(const icu::UnicodeString& identifier) override;
    // Notify(empty text, value) on every listener in list order. Listeners
    // may add or remove listeners from inside Notify: entries added during the
    // call are called from the next Report on, entries removed are skipped.
    void Report(std::int32_t value) override;

private:
    // Where one identifier's record is published: `record` is swapped and
    // taken under the record lock. `held` (under the store lock) is false
    // once the identifier was removed: a handle to the cell then no longer
    // reaches the identifier's record.
    template <typename Record>
    struct Cell {
        std::shared_ptr<const Record> record;
        bool held = true;
        // The notifier's, for announcements through a handle (under its lock).
        BufferedNotifier::PendingStamp announced = 0;
    };

    // The records of one kind. `cells` is what reads and lists use: by
    // identifier in key order, shared between versions; changed under the
    // store lock and the record lock together, read under either. `byHash`
    // finds the same cells for the host's stores in O(1), whatever the
    // number of records; only stores and removals use it, under the store
    // lock.
    template <typename Record>
    struct Shelf {
        PersistentMap<icu::UnicodeString, std::shared_ptr<Cell<Record>>> cells;
        std::unordered_map<icu::UnicodeString, std::shared_ptr<Cell<Record>>, IdentifierHash> byHash;
    };

    template <typename Record>
    void Store(Shelf<Record>& shelf, const icu::UnicodeString& identifier, std::shared_ptr<const Record> record);
    // Store's work, with the store lock held by the caller; `where` (unless
    // null) is set to the cell the record went to.
    template <typename Record>
    void Place(Shelf<Record>& shelf, const icu::UnicodeString& identifier, std::shared_ptr<const Record> record,
               std::shared_ptr<Cell<Record>>* where);
    // The current version; an identifier not held throws.
    template <typename Record>
    std::shared_ptr<const Record> Take(const Shelf<Record>& shelf, const icu::UnicodeString& identifier);
    template <typename Record>
    std::list<icu::UnicodeString> List(const Shelf<Record>& shelf);

    Shelf<ChannelRecord> m_channels;
    Shelf<Orvane::LogConfiguration> m_logs;
    Shelf<DisplayRecord> m_uis;
    RecordLock m_recordLock;
    ACE_Thread_Mutex m_storeLock;
    BufferedNotifier* const m_notifier;  // not owned
    ACE_Recursive_Thread_Mutex m_listenerLock;  // recursive: listeners may call back
    std::list<PosApplicationListener*> m_listeners;  // not owned
};

#endif  // CASHVIGIL_CONFIGURATION_STORAGE_H
