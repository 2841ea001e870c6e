// The application object: wires the buffered notifier, the configuration
// storage and the engine application together, owns every channel and
// manipulator, and keeps the display record "theOnlyUi".
#ifndef CASHVIGIL_SDK_POS_APPLICATION_IMPL_H
#define CASHVIGIL_SDK_POS_APPLICATION_IMPL_H

#include "AceInitGuard.h"
#include "DisplayRecord.h"
#include "cashvigil_sdk.h"
#include "orvane_sdk.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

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
    // host's cameras and listeners are not touched. An exception out of the
    // engine's shut-down does not stop the teardown, but the storage and the
    // channel outputs are then kept (never freed): the engine's threads may
    // still read and call them.
    ~PosApplicationImpl() override;

    PosApplicationImpl(const PosApplicationImpl&) = delete;
    PosApplicationImpl& operator=(const PosApplicationImpl&) = delete;

    void SetLogSettings(const PosLogSettings& settings) override;
    bool IsDbConnected() override;
    // Null throws std::invalid_argument; a pointer that is not a live channel
    // of this application is ignored (compared, never followed).
    void RemoveChannel(PosChannel* channel) override;
    void SetUiValues(std::int32_t first, std::int32_t second) override;
    void SetVisible(bool visible) override;
    std::list<std::string> GetPosKinds() override;
    // A new name that does not convert to text and back unchanged throws
    // std::invalid_argument; nothing is made, stored or announced.
    PosChannel* GetChannel(const std::string& name) override;
    std::int32_t GetState() override;
    // Null throws std::invalid_argument.
    void AddListener(PosApplicationListener* listener) override;
    void RemoveListener(PosApplicationListener* listener) override;

private:
    // What the application made for one channel: the channel with its
    // record, and its two outputs. The channel goes with RemoveChannel; the
    // outputs stay until the engine has been shut down, since the engine may
    // still hold records that name them.
    struct ChannelSlot {
        std::unique_ptr<CameraManipulatorImpl> cameraManipulator;
        std::unique_ptr<MonitorManipulatorImpl> monitorManipulator;  // out of service once removed
        std::unique_ptr<PosChannelImpl> channel;                     // null once removed
        DisplayRecord::EntryKey displayEntry = 0;                     // while the channel lives

        ChannelSlot();
        ~ChannelSlot();
    };

    void StoreDisplay();

    // Declared first: ACE is initialised before the notifier exists and
    // finalised after it is gone, also when the constructor fails half-way.
    AceInitGuard aceGuard;
    std::unique_ptr<BufferedNotifier> notifier;
    std::unique_ptr<ConfigurationStorage> storage;
    Orvane::Application* engine = nullptr;  // ended with Orvane::ShutdownApplication
    std::list<ChannelSlot> channels;        // every channel ever made, in creation order
    std::map<std::string, ChannelSlot*> liveChannels;  // by name
    std::map<const PosChannel*, ChannelSlot*> liveByAddress;  // the same slots; compared, never followed
    // Stored whole at every change, at the cost of a copy of its fields: its
    // entries are shared with the versions the storage holds.
    DisplayRecord display;
};

#endif  // CASHVIGIL_SDK_POS_APPLICATION_IMPL_H
