// One cash desk: keeps its own copy of its channel record and stores it in
// the configuration storage whenever a setting really changes.
#ifndef CASHVIGIL_SDK_POS_CHANNEL_IMPL_H
#define CASHVIGIL_SDK_POS_CHANNEL_IMPL_H

#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include <string>

class ConfigurationStorage;
class PosApplicationImpl;

// Runs on the host's thread only (one call at a time); no lock of its own.
// The storage copies the record under its own lock, so `m_configuration` is
// never shared with the engine's threads.
class PosChannelImpl final : public PosChannel {
public:
    // `configuration` is the channel's complete first record (identifier,
    // name, event lists, camera manipulator); it is not stored here.
    PosChannelImpl(PosApplicationImpl* application, ConfigurationStorage* storage,
                   const Orvane::ChannelConfiguration& configuration);
    ~PosChannelImpl() override = default;  // releases the name and the record only

    PosChannelImpl(const PosChannelImpl&) = delete;
    PosChannelImpl& operator=(const PosChannelImpl&) = delete;

    const std::string& GetName() const override { return m_name; }
    void SetPosSource(const std::string& source) override;
    void SetEnabled(bool enabled) override;
    void SetPosKind(const std::string& posKindName) override;

    PosApplicationImpl* Application() const { return m_application; }
    const Orvane::ChannelConfiguration& Configuration() const { return m_configuration; }

private:
    void Store();

    PosApplicationImpl* const m_application;  // not owned
    ConfigurationStorage* const m_storage;    // not owned
    Orvane::ChannelConfiguration m_configuration;
    const std::string m_name;
};

#endif  // CASHVIGIL_SDK_POS_CHANNEL_IMPL_H
