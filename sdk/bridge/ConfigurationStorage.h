// The engine's configurer: keeps the channel, log and display records by
// identifier, announces every store to the notifier and relays the engine's
// reports to the host's listeners.
#ifndef CASHVIGIL_CONFIGURATION_STORAGE_H
#define CASHVIGIL_CONFIGURATION_STORAGE_H

#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include "RecordLock.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <list>
#include <map>

class BufferedNotifier;

// Threads: host threads store, remove and manage listeners; engine threads
// read (also the notifier's worker, from inside a delivery) and report.
// Locks: the record lock is held only to copy a record in or out; a store
// announces after releasing it (the record is stored by then), so it is never
// held while the notifier's lock is waited for. The listener lock is held
// while listeners are called and is never held together with the record lock.
class ConfigurationStorage final : public Orvane::DelegatedApplicationConfigurer {
public:
    // `notifier` is not owned and must outlive the storage. Null throws
    // std::runtime_error("Bogus application instance.").
    explicit ConfigurationStorage(BufferedNotifier* notifier);
    ~ConfigurationStorage();

    ConfigurationStorage(const ConfigurationStorage&) = delete;
    ConfigurationStorage& operator=(const ConfigurationStorage&) = delete;

    // Store a copy under `identifier` (replacing any), then announce it, also
    // when nothing changed.
    void SetChannel(const icu::UnicodeString& identifier, const Orvane::ChannelConfiguration& record);
    void SetLog(const icu::UnicodeString& identifier, const Orvane::LogConfiguration& record);
    void SetUi(const icu::UnicodeString& identifier, const Orvane::UiConfiguration& record);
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
    Orvane::ChannelConfiguration GetChannelConfiguration(const icu::UnicodeString& identifier) override;
    Orvane::LogConfiguration GetLogConfiguration(const icu::UnicodeString& identifier) override;
    Orvane::UiConfiguration GetUiConfiguration(const icu::UnicodeString& identifier) override;
    // Notify(empty text, value) on every listener in list order. Listeners
    // may add or remove listeners from inside Notify: entries added during the
    // call are called from the next Report on, entries removed are skipped.
    void Report(std::int32_t value) override;

private:
    std::map<icu::UnicodeString, Orvane::ChannelConfiguration> m_channels;
    std::map<icu::UnicodeString, Orvane::LogConfiguration> m_logs;
    std::map<icu::UnicodeString, Orvane::UiConfiguration> m_uis;
    RecordLock m_recordLock;
    BufferedNotifier* const m_notifier;  // not owned
    ACE_Recursive_Thread_Mutex m_listenerLock;  // recursive: listeners may call back
    std::list<PosApplicationListener*> m_listeners;  // not owned
};

#endif  // CASHVIGIL_CONFIGURATION_STORAGE_H
