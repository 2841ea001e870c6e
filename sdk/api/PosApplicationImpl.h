// The application object: wires the buffered notifier, the configuration
// storage and the engine application together, owns every channel and
// manipulator, and keeps the display record "theOnlyUi".
#ifndef CASHVIGIL_SDK_POS_APPLICATION_IMPL_H
#define CASHVIGIL_SDK_POS_APPLICATION_IMPL_H

#include "AceInitGuard.h"
#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BufferedNotifier;
class CameraManipulatorImpl;
class ConfigurationStorage;
class MonitorManipulatorImpl;
class PosChannelImpl;

// Threads: the host calls it one call at a time and it has no lock of its
// own; the engine's threads never call it (they call the storage and the
// manipulators, which have their own locks).
class PosApplicationImpl final : public PosApplication {
public:
    // ACE, notifier, storage, engine application (given the storage), then
    // the first display record. Throws what the engine or the allocation
    // throws; what was made by then is undone.
    PosApplicationImpl();
    // Channels, engine shut-down, notifier, storage, manipulators, ACE; the
    // host's cameras and listeners are not touched.
    ~PosApplicationImpl() override;

    PosApplicationImpl(const PosApplicationImpl&) = delete;
    PosApplicationImpl& operator=(const PosApplicationImpl&) = delete;

    void SetLogSettings(const PosLogSettings& settings) override;
    bool IsDbConnected() override;
    void RemoveChannel(PosChannel* channel) override;
    void SetUiValues(std::int32_t first, std::int32_t second) override;
    void SetVisible(bool visible) override;
    std::list<std::string> GetPosKinds() override;
    PosChannel* GetChannel(const std::string& name) override;
    std::int32_t GetState() override;
    void AddListener(PosApplicationListener* listener) override;
    void RemoveListener(PosApplicationListener* listener) override;

    // The live monitor manipulator of a channel of this application, or null.
    MonitorManipulatorImpl* MonitorManipulatorOf(const PosChannelImpl* channel) const;

    // For tests and benchmarks of the library itself.
    ConfigurationStorage& Storage() const { return *storage; }
    const Orvane::UiConfiguration& Display() const { return display; }

private:
    void StoreDisplay();

    // Declared first: ACE is initialised before the notifier exists and
    // finalised after it is gone, also when the constructor fails half-way.
    AceInitGuard aceGuard;
    std::unique_ptr<BufferedNotifier> notifier;
    std::unique_ptr<ConfigurationStorage> storage;
    Orvane::Application* engine = nullptr;  // ended with Orvane::ShutdownApplication
    std::vector<std::unique_ptr<PosChannelImpl>> channelList;  // creation order
    // One for every channel ever made, kept until the engine is shut down.
    std::list<std::unique_ptr<CameraManipulatorImpl>> cameraManipulators;
    // One per live channel, by the channel's address.
    std::map<const PosChannelImpl*, std::unique_ptr<MonitorManipulatorImpl>> monitorManipulators;
    // Those of removed channels: out of service (no cameras) but alive until
    // the engine is shut down, since the engine may still hold a display
    // record that names them.
    std::list<std::unique_ptr<MonitorManipulatorImpl>> retiredMonitorManipulators;
    Orvane::UiConfiguration display;
};

#endif  // CASHVIGIL_SDK_POS_APPLICATION_IMPL_H
