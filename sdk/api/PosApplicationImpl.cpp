#include "PosApplicationImpl.h"

#include "BufferedNotifier.h"
#include "CameraManipulatorImpl.h"
#include "ConfigurationStorage.h"
#include "MonitorManipulatorImpl.h"
#include "NarrowText.h"
#include "PosChannelImpl.h"
#include "PosKindTable.h"

#include <algorithm>
#include <utility>

namespace {

const icu::UnicodeString kDisplayIdentifier(u"theOnlyUi");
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

        display.identifier = kDisplayIdentifier;
        display.left = 67;
        display.top = 0;
        display.width = 33;
        display.height = 95;
        display.option = 1;
        display.visible = true;
        display.flagC = true;
        // Before the host's first SetUiValues the engine is told 0 and 0: a
        // defined value instead of whatever memory held.
        display.valueA = 0;
        display.valueB = 0;
        StoreDisplay();  // the engine's first display update
    } catch (...) {
        notifier->SetEngine(nullptr);
        Orvane::ShutdownApplication(engine);
        throw;
    }
}

PosApplicationImpl::~PosApplicationImpl()
{
    // 1. The channels, front to back. Pointers the host still holds are
    // invalid from here on.
    for (std::unique_ptr<PosChannelImpl>& channel : channelList) {
        channel.reset();
    }
    channelList.clear();

    // 2. The engine. The notifier lets go of it first (waiting for a delivery
    // in progress), so no delivery or question due after this point reaches
    // an engine that is shut down. Until ShutdownApplication returns the
    // engine may still call every manipulator, and all are alive.
    notifier->SetEngine(nullptr);
    Orvane::ShutdownApplication(engine);

    // 3. and 4. The notifier (joins its worker; drops what is undelivered),
    // then the storage.
    notifier.reset();
    storage.reset();

    // 5. and 6. The manipulators, now that nothing can reach them.
    cameraManipulators.clear();
    monitorManipulators.clear();
    retiredMonitorManipulators.clear();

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
    const PosChannelImpl* const removed = static_cast<PosChannelImpl*>(channel);
    const icu::UnicodeString identifier = NarrowText::ToUnicode(removed->GetName());

    storage->RemoveChannel(identifier);  // announces nothing

    const auto listed = std::find_if(channelList.begin(), channelList.end(),
                                     [removed](const std::unique_ptr<PosChannelImpl>& c) { return c.get() == removed; });
    if (listed != channelList.end()) {
        channelList.erase(listed);  // deletes the channel
    }

    // The monitor manipulator goes out of service but stays alive: the engine
    // learns of the removal only with its next display update and may call
    // it until then. Its camera manipulator stays, cameras and all.
    const auto monitor = monitorManipulators.find(removed);
    if (monitor != monitorManipulators.end()) {
        monitor->second->TakeOutOfService();
        retiredMonitorManipulators.push_back(std::move(monitor->second));
        monitorManipulators.erase(monitor);
    }

    const auto entry = std::find_if(display.channels.begin(), display.channels.end(),
                                    [&identifier](const Orvane::UiChannelEntry& e) { return e.identifier == identifier; });
    if (entry == display.channels.end()) {
        return;
    }
    display.channels.erase(entry);
    StoreDisplay();
}

void PosApplicationImpl::SetUiValues(std::int32_t first, std::int32_t second)
{
    engine->SetUiValues(first, second);
    display.valueA = first;
    display.valueB = second;
    StoreDisplay();
}

void PosApplicationImpl::SetVisible(bool visible)
{
    display.visible = visible;
    StoreDisplay();  // also when unchanged
}

std::list<std::string> PosApplicationImpl::GetPosKinds()
{
    return PosKindTable::DisplayNames();
}

PosChannel* PosApplicationImpl::GetChannel(const std::string& name)
{
    for (const std::unique_ptr<PosChannelImpl>& channel : channelList) {
        if (channel->GetName() == name) {
            return channel.get();
        }
    }

    const icu::UnicodeString identifier = NarrowText::ToUnicode(name);

    // Everything is made before anything is recorded, so a failure leaves the
    // application as it was and frees what was made.
    auto cameraManipulator = std::make_unique<CameraManipulatorImpl>();
    Orvane::ChannelConfiguration configuration;
    configuration.identifier = identifier;
    configuration.name = identifier;
    configuration.logIdentifier = kLogIdentifier;
    configuration.enabled = false;  // a new channel does nothing until the host enables it
    configuration.flagA = true;
    configuration.changeEvents = ChangeEvents();
    configuration.cancelEvents = CancelEvents();
    configuration.flagB = false;
    configuration.cameraManipulator = cameraManipulator.get();
    auto channel = std::make_unique<PosChannelImpl>(this, storage.get(), configuration);

    auto monitorManipulator = std::make_unique<MonitorManipulatorImpl>();
    std::list<Orvane::UiChannelEntry> entry(1);
    entry.front().identifier = identifier;
    entry.front().name = identifier;
    entry.front().changeEvents = configuration.changeEvents;
    entry.front().cancelEvents = configuration.cancelEvents;
    entry.front().monitorManipulator = monitorManipulator.get();

    std::list<std::unique_ptr<CameraManipulatorImpl>> cameraNode;
    cameraNode.push_back(std::move(cameraManipulator));
    channelList.reserve(channelList.size() + 1);
    PosChannelImpl* const created = channel.get();
    monitorManipulators.emplace(created, std::move(monitorManipulator));

    // Nothing below throws until the display record is stored.
    channelList.push_back(std::move(channel));
    cameraManipulators.splice(cameraManipulators.end(), cameraNode);
    display.channels.splice(display.channels.end(), entry);
    StoreDisplay();
    return created;
}

std::int32_t PosApplicationImpl::GetState()
{
    return engine->GetState();
}

void PosApplicationImpl::AddListener(PosApplicationListener* listener)
{
    storage->AddListener(listener);
}

void PosApplicationImpl::RemoveListener(PosApplicationListener* listener)
{
    storage->RemoveListener(listener);
}

MonitorManipulatorImpl* PosApplicationImpl::MonitorManipulatorOf(const PosChannelImpl* channel) const
{
    const auto found = monitorManipulators.find(channel);
    return found != monitorManipulators.end() ? found->second.get() : nullptr;
}

void PosApplicationImpl::StoreDisplay()
{
    storage->SetUi(kDisplayIdentifier, display);
}
