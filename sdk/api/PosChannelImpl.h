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
// The storage copies the record under its own lock, so `configuration` is
// never shared with the engine's threads.
class PosChannelImpl final : public PosChannel {
public:
    // `record` is the channel's complete first record (identifier,
    // name, event lists, camera manipulator); it is not stored here.
    PosChannelImpl(PosApplicationImpl* owner, ConfigurationStorage* ownerStorage,
                   const Orvane::ChannelConfiguration& record);
    ~PosChannelImpl() override = default;  // releases the name and the record only

    PosChannelImpl(const PosChannelImpl&) = delete;
    PosChannelImpl& operator=(const PosChannelImpl&) = delete;

    const std::string& GetName() const override { return name; }
    void SetPosSource(const std::string& source) override;
    void SetEnabled(bool enabled) override;
    void SetPosKind(const std::string& posKindName) override;

    PosApplicationImpl* Application() const { return application; }
    const Orvane::ChannelConfiguration& Configuration() const { return configuration; }

private:
    void Store();

    PosApplicationImpl* const application;  // not owned
    ConfigurationStorage* const storage;    // not owned
    Orvane::ChannelConfiguration configuration;
    const std::string name;
};

#endif  // CASHVIGIL_SDK_POS_CHANNEL_IMPL_H
