#include "ConfigurationStorage.h"

#include "BufferedNotifier.h"

#include <ace/Guard_T.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

BufferedNotifier* RequireNotifier(BufferedNotifier* const notifier)
{
    if (notifier == nullptr) {
        throw std::runtime_error("Bogus application instance.");
    }
    return notifier;
}

template <typename Record>
void Store(RecordLock& lock, std::map<icu::UnicodeString, Record>& records,
           const icu::UnicodeString& identifier, const Record& record)
{
    ACE_Guard<RecordLock> guard(lock);
    records[identifier] = record;
}

template <typename Record>
Record Read(RecordLock& lock, const std::map<icu::UnicodeString, Record>& records,
            const icu::UnicodeString& identifier)
{
    ACE_Guard<RecordLock> guard(lock);
    const auto found = records.find(identifier);
    if (found == records.end()) {
        throw Orvane::UnknownIdentifierException();
    }
    return found->second;
}

template <typename Record>
std::list<icu::UnicodeString> Keys(RecordLock& lock, const std::map<icu::UnicodeString, Record>& records)
{
    ACE_Guard<RecordLock> guard(lock);
    std::list<icu::UnicodeString> keys;
    for (const auto& entry : records) {
        keys.push_back(entry.first);
    }
    return keys;
}

}  // namespace

ConfigurationStorage::ConfigurationStorage(BufferedNotifier* const notifier) : m_notifier(RequireNotifier(notifier)) {}

ConfigurationStorage::~ConfigurationStorage() = default;

// Each store announces after the record lock is released: the notifier's
// delivery holds the notifier's lock while the engine reads records here, so
// announcing under the record lock could wait on the two locks in opposite
// orders. The record is stored before its identifier is announced, so the
// delivery that follows reads it (or a later one).
void ConfigurationStorage::SetChannel(const icu::UnicodeString& identifier, const Orvane::ChannelConfiguration& record)
{
    Store(m_recordLock, m_channels, identifier, record);
    m_notifier->UpdateChannel(identifier);
}

void ConfigurationStorage::SetLog(const icu::UnicodeString& identifier, const Orvane::LogConfiguration& record)
{
    Store(m_recordLock, m_logs, identifier, record);
    m_notifier->UpdateLog(identifier);
}

void ConfigurationStorage::SetUi(const icu::UnicodeString& identifier, const Orvane::UiConfiguration& record)
{
    Store(m_recordLock, m_uis, identifier, record);
    m_notifier->UpdateUi(identifier);
}

void ConfigurationStorage::RemoveChannel(const icu::UnicodeString& identifier)
{
    ACE_Guard<RecordLock> guard(m_recordLock);
    m_channels.erase(identifier);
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
    return Keys(m_recordLock, m_channels);
}

std::list<icu::UnicodeString> ConfigurationStorage::ListLogs()
{
    return Keys(m_recordLock, m_logs);
}

std::list<icu::UnicodeString> ConfigurationStorage::ListUis()
{
    return Keys(m_recordLock, m_uis);
}

Orvane::ChannelConfiguration ConfigurationStorage::GetChannelConfiguration(const icu::UnicodeString& identifier)
{
    return Read(m_recordLock, m_channels, identifier);
}

Orvane::LogConfiguration ConfigurationStorage::GetLogConfiguration(const icu::UnicodeString& identifier)
{
    return Read(m_recordLock, m_logs, identifier);
}

Orvane::UiConfiguration ConfigurationStorage::GetUiConfiguration(const icu::UnicodeString& identifier)
{
    return Read(m_recordLock, m_uis, identifier);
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
            listener->Notify(text, value);
        }
    }
}
