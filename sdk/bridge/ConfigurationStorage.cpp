#include "ConfigurationStorage.h"

#include "BufferedNotifier.h"

#include <ace/Guard_T.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

BufferedNotifier* RequireNotifier(BufferedNotifier* const notifier)
{
    if (notifier == nullptr) {
        throw std::runtime_error("Bogus application instance.");
    }
    return notifier;
}

}  // namespace

ConfigurationStorage::ConfigurationStorage(BufferedNotifier* const notifier) : m_notifier(RequireNotifier(notifier)) {}

ConfigurationStorage::~ConfigurationStorage() = default;

template <typename Record>
void ConfigurationStorage::Store(Shelf<Record>& shelf, const icu::UnicodeString& identifier,
                                 std::shared_ptr<const Record> record)
{
    ACE_Guard<ACE_Thread_Mutex> storeGuard(m_storeLock);
    Place(shelf, identifier, std::move(record), static_cast<std::shared_ptr<Cell<Record>>*>(nullptr));
    // The replaced record goes here (unless a read still copies from it),
    // outside the record lock.
}

template <typename Record>
void ConfigurationStorage::Place(Shelf<Record>& shelf, const icu::UnicodeString& identifier,
                                 std::shared_ptr<const Record> record, std::shared_ptr<Cell<Record>>* const where)
{
    // Only stores and removals change the shelf, and they hold the store
    // lock: it may be read here without the record lock.
    const auto found = shelf.byHash.find(identifier);
    if (found != shelf.byHash.end()) {
        {
            ACE_Guard<RecordLock> guard(m_recordLock);
            found->second->record.swap(record);
        }
        if (where != nullptr) {
            *where = found->second;
        }
        return;  // the replaced record goes with `record`, outside the lock
    }
    // A new identifier. Whatever allocates is made before the record lock is
    // taken: the host pays for it, and no read waits for it. Nothing is
    // published until the swap, so a failure leaves the shelf as it was.
    auto cell = std::make_shared<Cell<Record>>();
    cell->record = std::move(record);
    auto cells = shelf.cells;
    cells.Set(identifier, cell);  // O(log n), sharing the rest
    shelf.byHash.emplace(identifier, cell);
    if (where != nullptr) {
        *where = cell;
    }
    {
        ACE_Guard<RecordLock> guard(m_recordLock);
        std::swap(shelf.cells, cells);
    }
    // The replaced version of the cells goes here, outside the record lock.
}

template <typename Record>
std::shared_ptr<const Record> ConfigurationStorage::Take(const Shelf<Record>& shelf,
                                                         const icu::UnicodeString& identifier)
{
    std::shared_ptr<const Record> version;
    {
        ACE_Guard<RecordLock> guard(m_recordLock);
        if (const auto* const cell = shelf.cells.Find(identifier)) {
            version = (*cell)->record;
        }
    }
    if (!version) {
        throw Orvane::UnknownIdentifierException();
    }
    return version;
}

template <typename Record>
std::list<icu::UnicodeString> ConfigurationStorage::List(const Shelf<Record>& shelf)
{
    decltype(shelf.cells) snapshot;
    {
        ACE_Guard<RecordLock> guard(m_recordLock);
        snapshot = shelf.cells;  // a pointer's copy
    }
    // Walked without the lock: no store waits for it.
    std::list<icu::UnicodeString> identifiers;
    snapshot.ForEach([&identifiers](const icu::UnicodeString& identifier, const auto& /*cell*/) {
        identifiers.push_back(identifier);
    });
    return identifiers;
}

// Each store announces after the record lock is released, so the two locks
// are never waited for in opposite orders, whatever the engine reads from
// inside a delivery. The record is stored before its identifier is
// announced, so the delivery that follows reads it (or a later one).
void ConfigurationStorage::SetChannel(const icu::UnicodeString& identifier, const Orvane::ChannelConfiguration& record)
{
    Store(m_channels, identifier, std::make_shared<const ChannelRecord>(record));
    m_notifier->UpdateChannel(identifier);
}

void ConfigurationStorage::SetChannel(const icu::UnicodeString& identifier,
                                      std::shared_ptr<const ChannelRecord> record)
{
    if (!record) {
        throw std::invalid_argument("Null channel record.");
    }
    Store(m_channels, identifier, std::move(record));
    m_notifier->UpdateChannel(identifier);
}

void ConfigurationStorage::SetChannel(ChannelHandle& handle, std::shared_ptr<const ChannelRecord> record)
{
    if (!record) {
        throw std::invalid_argument("Null channel record.");
    }
    // Kept for the announcement: another thread may replace the record
    // once the store lock is released.
    const std::shared_ptr<const ChannelRecord> stored = record;
    {
        ACE_Guard<ACE_Thread_Mutex> storeGuard(m_storeLock);
        if (handle && handle->held) {
            ACE_Guard<RecordLock> guard(m_recordLock);
            handle->record.swap(record);
        } else {
            Place(m_channels, stored->Identifier(), std::move(record), &handle);
        }
    }
    record.reset();  // the replaced record, outside both locks
    m_notifier->UpdateChannel(stored->Identifier(), handle->announced);
}

void ConfigurationStorage::SetLog(const icu::UnicodeString& identifier, const Orvane::LogConfiguration& record)
{
    Store(m_logs, identifier, std::make_shared<const Orvane::LogConfiguration>(record));
    m_notifier->UpdateLog(identifier);
}

void ConfigurationStorage::SetUi(const icu::UnicodeString& identifier, const Orvane::UiConfiguration& record)
{
    Store(m_uis, identifier, std::make_shared<const DisplayRecord>(record));
    m_notifier->UpdateUi(identifier);
}

void ConfigurationStorage::SetUi(const icu::UnicodeString& identifier, const DisplayRecord& display)
{
    Store(m_uis, identifier, std::make_shared<const DisplayRecord>(display));
    m_notifier->UpdateUi(identifier);
}

void ConfigurationStorage::RemoveChannel(const icu::UnicodeString& identifier)
{
    ACE_Guard<ACE_Thread_Mutex> storeGuard(m_storeLock);
    const auto found = m_channels.byHash.find(identifier);
    if (found == m_channels.byHash.end()) {
        return;
    }
    auto cells = m_channels.cells;
    cells.Erase(identifier);  // O(log n), sharing the rest
    {
        ACE_Guard<RecordLock> guard(m_recordLock);
        std::swap(m_channels.cells, cells);
    }
    found->second->held = false;  // a channel's handle to it no longer stores here
    m_channels.byHash.erase(found);
    // The cell and its record go here (unless a read still copies from the
    // record), outside the record lock.
}

void ConfigurationStorage::AddListener(PosApplicationListener* const listener)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(m_listenerLock);
    m_listeners.push_back(listener);
}

void ConfigurationStorage::RemoveListener(PosApplicationListener* const listener)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(m_listenerLock);
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end()) {
        m_listeners.erase(found);
    }
}

std::list<icu::UnicodeString> ConfigurationStorage::ListChannels()
{
    return List(m_channels);
}

std::list<icu::UnicodeString> ConfigurationStorage::ListLogs()
{
    return List(m_logs);
}

std::list<icu::UnicodeString> ConfigurationStorage::ListUis()
{
    return List(m_uis);
}

Orvane::ChannelConfiguration ConfigurationStorage::GetChannelConfiguration(const icu::UnicodeString& identifier)
{
    return Take(m_channels, identifier)->Whole();  // the copy, without the lock: no store waits for it
}

Orvane::LogConfiguration ConfigurationStorage::GetLogConfiguration(const icu::UnicodeString& identifier)
{
    return *Take(m_logs, identifier);
}

Orvane::UiConfiguration ConfigurationStorage::GetUiConfiguration(const icu::UnicodeString& identifier)
{
    // Built from the version taken, without the lock.
    return Take(m_uis, identifier)->Whole();
}

void ConfigurationStorage::Report(const std::int32_t value)
{
    // The lock is held for the whole call (a RemoveListener on another thread
    // waits for it), and it is recursive so a listener may add or remove
    // listeners. The calls walk a copy, so such changes cannot break the walk;
    // an entry removed meanwhile is skipped.
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(m_listenerLock);
    const std::vector<PosApplicationListener*> snapshot(m_listeners.begin(), m_listeners.end());
    for (PosApplicationListener* const listener : snapshot) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            const std::string text;
            try {
                listener->Notify(text, value);
            } catch (...) {
                // The host's exception stops here: it costs that one call, the
                // other listeners are called, and the engine never sees it.
            }
        }
    }
}
