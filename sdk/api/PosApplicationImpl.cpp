#include "PosApplicationImpl.h"

#include "BufferedNotifier.h"
#include "CameraManipulatorImpl.h"
#include "ConfigurationStorage.h"
#include "MonitorManipulatorImpl.h"
#include "NarrowText.h"
#include "PosChannelImpl.h"
#include "PosKindTable.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const icu::UnicodeString kDisplayIdentifier(u"theOnlyUi");

// What an engine's threads may still reach after its shut-down failed: kept
// until the process ends, reachable from here (so leak checkers see it as
// held, not lost). A deliberate leak beats freeing memory those threads read.
void KeepForTheEngine(std::shared_ptr<void> object)
{
    static std::mutex lock;
    static auto* const kept = new std::vector<std::shared_ptr<void>>();
    const std::lock_guard<std::mutex> guard(lock);
    kept->push_back(std::move(object));
}
const icu::UnicodeString kLogIdentifier(u"theOnlyLog");

// The events every channel reports, fixed for all channels.
std::list<icu::UnicodeString> ChangeEvents()
{
    return {u"SaleProductPriceEditEvent", u"SaleProductsCountEditEvent", u"SaleDiscountApplyEvent",
            u"ReceiptDiscountApplyEvent"};
}

std::list<icu::UnicodeString> CancelEvents()
{
    return {u"SaleCancelEvent", u"SaleDiscountCancelEvent", u"ReceiptCancelEvent", u"ReceiptDiscountCancelEvent"};
}

}  // namespace

PosApplicationImpl::PosApplicationImpl()
    : notifier(std::make_unique<BufferedNotifier>()),
      storage(std::make_unique<ConfigurationStorage>(notifier.get()))
{
    engine = Orvane::CreateApplication(storage.get());
    try {
        notifier->SetEngine(engine);

        Orvane::UiConfiguration fields;
        fields.identifier = kDisplayIdentifier;
        fields.left = 67;
        fields.top = 0;
        fields.width = 33;
        fields.height = 95;
        fields.option = 1;
        fields.visible = true;
        fields.flagC = true;
        // Before the host's first SetUiValues the engine is told 0 and 0: a
        // defined value instead of whatever memory held.
        fields.valueA = 0;
        fields.valueB = 0;
        display = DisplayRecord(fields);
        StoreDisplay();  // the engine's first display update
    } catch (...) {
        notifier->SetEngine(nullptr);
        try {
            Orvane::ShutdownApplication(engine);
        } catch (...) {
            // The first failure is the one the host hears of.
        }
        throw;
    }
}

PosApplicationImpl::ChannelSlot::ChannelSlot() = default;

PosApplicationImpl::ChannelSlot::~ChannelSlot() = default;

PosApplicationImpl::~PosApplicationImpl()
{
    // 1. The channels, front to back. Pointers the host still holds are
    // invalid from here on.
    for (ChannelSlot& slot : channels) {
        slot.channel.reset();
    }
    liveChannels.clear();

    // 2. The engine. The notifier lets go of it first (waiting for the one
    // engine call under way; the rest of a delivery and the requests queued
    // behind it are abandoned), so no delivery or question due after this
    // point reaches an engine that is shut down. Until ShutdownApplication returns the
    // engine may still call every manipulator, and all are alive.
    notifier->SetEngine(nullptr);
    bool engineEnded = true;
    try {
        Orvane::ShutdownApplication(engine);
    } catch (...) {
        // A destructor cannot pass it on (the process would end). The
        // engine's threads may still run: what they reach is kept below.
        engineEnded = false;
    }

    // 3. and 4. The notifier (joins its worker; drops what is undelivered;
    // the engine never holds it), then the storage.
    notifier.reset();
    if (!engineEnded) {
        KeepForTheEngine(std::shared_ptr<ConfigurationStorage>(std::move(storage)));
        for (ChannelSlot& slot : channels) {
            KeepForTheEngine(std::shared_ptr<CameraManipulatorImpl>(std::move(slot.cameraManipulator)));
            KeepForTheEngine(std::shared_ptr<MonitorManipulatorImpl>(std::move(slot.monitorManipulator)));
        }
    }
    storage.reset();

    // 5. and 6. The manipulators, now that nothing can reach them.
    channels.clear();

    engine = nullptr;
    // 8. and 9. The ACE guard finalises ACE and the display record goes with
    // the members.
}

void PosApplicationImpl::SetLogSettings(const PosLogSettings& settings)
{
    Orvane::LogConfiguration log;
    log.identifier = kLogIdentifier;
    log.name = kLogIdentifier;
    log.dbServer = NarrowText::ToUnicode(settings.dbServer);
    log.dbPort = settings.dbPort;
    log.dbName = NarrowText::ToUnicode(settings.dbName);
    log.dbUser = NarrowText::ToUnicode(settings.dbUser);
    log.dbPassword = NarrowText::ToUnicode(settings.dbPassword);
    // The low 16 bits, as the engine's 16-bit field holds them.
    log.logOption = static_cast<std::int16_t>(static_cast<std::uint16_t>(settings.logOption & 0xFFFF));
    log.timeOfDay = u"00:00:00";
    log.logFlag = 1;
    storage->SetLog(kLogIdentifier, log);
}

bool PosApplicationImpl::IsDbConnected()
{
    return notifier->IsDbConnected(kLogIdentifier);
}

void PosApplicationImpl::RemoveChannel(PosChannel* channel)
{
    if (channel == nullptr) {
        throw std::invalid_argument("Null channel.");
    }
    // Only a live channel of this application: the pointer is compared with
    // ours and followed only when it is one of them, so a channel removed
    // before or another application's channel touches nothing.
    const auto byAddress = liveByAddress.find(channel);
    if (byAddress == liveByAddress.end()) {
        return;
    }
    ChannelSlot* const slot = byAddress->second;
    // The display without the entry is made first: it may run out of memory,
    // and then nothing has changed.
    DisplayRecord next = display;
    next.Remove(slot->displayEntry);
    storage->RemoveChannel(slot->channel->Identifier());  // announces nothing
    liveChannels.erase(slot->channel->GetName());
    liveByAddress.erase(byAddress);
    slot->channel.reset();

    // The monitor manipulator goes out of service but stays alive: the engine
    // learns of the removal only with its next display update and may call
    // it until then. The camera manipulator stays, cameras and all.
    slot->monitorManipulator->TakeOutOfService();
    display = std::move(next);
    StoreDisplay();
}

void PosApplicationImpl::SetUiValues(std::int32_t first, std::int32_t second)
{
    engine->SetUiValues(first, second);
    display.SetValues(first, second);
    StoreDisplay();
}

void PosApplicationImpl::SetVisible(bool visible)
{
    display.SetVisible(visible);
    StoreDisplay();  // also when unchanged
}

std::list<std::string> PosApplicationImpl::GetPosKinds()
{
    return PosKindTable::DisplayNames();
}

PosChannel* PosApplicationImpl::GetChannel(const std::string& name)
{
    const auto live = liveChannels.find(name);
    if (live != liveChannels.end()) {
        return live->second->channel.get();
    }

    // The identifier must give the host's bytes back: a name that is not
    // text in the converter's code page would become U+FFFD in places, and
    // two such names would share one record.
    const icu::UnicodeString identifier = NarrowText::ToUnicode(name);
    if (NarrowText::FromUnicode(identifier) != name) {
        throw std::invalid_argument("Channel name is not valid text in the host's code page.");
    }

    // Everything is made before anything is recorded, so a failure leaves the
    // application as it was and frees what was made.
    std::list<ChannelSlot> slotNode(1);
    ChannelSlot& slot = slotNode.front();
    slot.cameraManipulator = std::make_unique<CameraManipulatorImpl>();
    slot.monitorManipulator = std::make_unique<MonitorManipulatorImpl>();

    Orvane::ChannelConfiguration configuration;
    configuration.identifier = identifier;
    configuration.name = identifier;
    configuration.logIdentifier = kLogIdentifier;
    configuration.enabled = false;  // a new channel does nothing until the host enables it
    configuration.flagA = true;
    configuration.changeEvents = ChangeEvents();
    configuration.cancelEvents = CancelEvents();
    configuration.flagB = false;
    configuration.cameraManipulator = slot.cameraManipulator.get();
    slot.channel = std::make_unique<PosChannelImpl>(*storage, configuration, name, *slot.cameraManipulator,
                                                    *slot.monitorManipulator);

    Orvane::UiChannelEntry entry;
    entry.identifier = identifier;
    entry.name = identifier;
    entry.changeEvents = configuration.changeEvents;
    entry.cancelEvents = configuration.cancelEvents;
    entry.monitorManipulator = slot.monitorManipulator.get();
    DisplayRecord next = display;
    const DisplayRecord::EntryKey displayEntry = next.Append(entry);

    const auto byName = liveChannels.emplace(name, &slot).first;
    try {
        liveByAddress.emplace(slot.channel.get(), &slot);
    } catch (...) {
        liveChannels.erase(byName);
        throw;
    }
    // Nothing below throws until the display record is stored.
    channels.splice(channels.end(), slotNode);
    slot.displayEntry = displayEntry;
    display = std::move(next);
    StoreDisplay();
    return slot.channel.get();
}

std::int32_t PosApplicationImpl::GetState()
{
    return engine->GetState();
}

void PosApplicationImpl::AddListener(PosApplicationListener* listener)
{
    if (listener == nullptr) {
        throw std::invalid_argument("Null listener.");
    }
    storage->AddListener(listener);
}

void PosApplicationImpl::RemoveListener(PosApplicationListener* listener)
{
    storage->RemoveListener(listener);
}

void PosApplicationImpl::StoreDisplay()
{
    storage->SetUi(kDisplayIdentifier, display);
}
