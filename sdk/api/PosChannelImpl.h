// One cash desk: keeps its channel record and stores it in the configuration
// storage whenever a setting really changes.
#ifndef CASHVIGIL_SDK_POS_CHANNEL_IMPL_H
#define CASHVIGIL_SDK_POS_CHANNEL_IMPL_H

#include "ChannelRecord.h"
#include "ConfigurationStorage.h"
#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include <memory>
#include <string>

class CameraManipulatorImpl;
class MonitorManipulatorImpl;

// Runs on the host's thread only (one call at a time); no lock of its own.
// The record is never changed once made: a change makes a new one and hands
// it to the storage shared, so the record the engine's threads may be
// copying is never written, and a change copies the record's texts once
// (its event lists are shared between versions). It stores through its
// handle to its place in the storage, so a change looks nothing up.
class PosChannelImpl final : public PosChannel {
public:
    // `record` is the channel's complete first record (identifier, name,
    // event lists, `cameraOutput` as its camera manipulator); it is not
    // stored here. `channelName` is the host's name, which converts to the
    // record's name and back unchanged. The storage and the two outputs are
    // not owned and outlive the channel.
    PosChannelImpl(ConfigurationStorage& ownerStorage, const Orvane::ChannelConfiguration& record,
                   std::string channelName, CameraManipulatorImpl& cameraOutput, MonitorManipulatorImpl& monitorOutput);
    ~PosChannelImpl() override = default;  // releases the name and the record only

    PosChannelImpl(const PosChannelImpl&) = delete;
    PosChannelImpl& operator=(const PosChannelImpl&) = delete;

    const std::string& GetName() const override { return name; }
    void SetPosSource(const std::string& source) override;
    void SetEnabled(bool enabled) override;
    void SetPosKind(const std::string& posKindName) override;

    // The key of its records in the storage and the display.
    const icu::UnicodeString& Identifier() const { return *identifier; }
    // Puts the camera into both outputs (camera manipulator first), at most
    // once each; Unsubscribe takes it out of both.
    void Subscribe(VidarraCamera* camera);
    void Unsubscribe(VidarraCamera* camera);

private:
    // Stores `next` and keeps it as the channel's record (only once it is
    // stored: a failed store leaves the channel as it was).
    void Store(std::shared_ptr<ChannelRecord> next);

    ConfigurationStorage& storage;  // not owned
    ConfigurationStorage::ChannelHandle place;  // set by the first store
    std::shared_ptr<const ChannelRecord> configuration;  // never null
    // In the part every version of the record shares, so the same for the
    // channel's whole life.
    const icu::UnicodeString* const identifier;
    const std::string name;
    CameraManipulatorImpl& cameraManipulator;    // not owned
    MonitorManipulatorImpl& monitorManipulator;  // not owned
};

#endif  // CASHVIGIL_SDK_POS_CHANNEL_IMPL_H
