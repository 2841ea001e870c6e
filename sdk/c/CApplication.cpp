#include "CApplication.h"

#include "CCamera.h"
#include "CFaceError.h"
#include "CListener.h"

#include <utility>
#include <vector>

namespace {

[[noreturn]] void BadHandle(const char* what)
{
    throw CFaceError(CASHVIGIL_BAD_HANDLE, std::string("Not a live ") + what + " handle.");
}

const char* KindName(const HandleKind kind)
{
    switch (kind) {
    case HandleKind::Application:
        return "application";
    case HandleKind::Channel:
        return "channel";
    case HandleKind::Listener:
        return "listener";
    case HandleKind::Camera:
        return "camera";
    }
    return "";
}

// Takes a handle back unless released: the undo of a half-made registration.
class HandleGuard {
public:
    explicit HandleGuard(std::uintptr_t handle) : m_handle(handle) {}
    ~HandleGuard()
    {
        if (m_handle != 0) {
            HandleTable::Remove(m_handle);
        }
    }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    std::uintptr_t Number() const { return m_handle; }
    std::uintptr_t Release() { return std::exchange(m_handle, 0); }

private:
    std::uintptr_t m_handle;
};

}  // namespace

CApplication::Session::Session(const void* const handle, const HandleKind kind)
    : m_application(HandleTable::Find(handle, kind))
{
    if (!m_application) {
        BadHandle(KindName(kind));
    }
    m_guard = std::unique_lock<std::mutex>(m_application->m_lock);
    if (!m_application->m_application) {
        BadHandle(KindName(kind));  // destroyed while this waited
    }
}

CApplication::CApplication(std::unique_ptr<PosApplication> application) : m_application(std::move(application)) {}

// The application object goes before the host's cameras and listeners, which
// the engine may call until it is shut down.
CApplication::~CApplication()
{
    m_application.reset();
}

std::uintptr_t CApplication::Create()
{
    auto application = std::make_shared<CApplication>(std::unique_ptr<PosApplication>(CreatePosApplication(0)));
    return HandleTable::Add(HandleKind::Application, std::move(application));
}

void CApplication::Destroy(const std::uintptr_t self)
{
    std::vector<std::uintptr_t> handles{self};
    for (const auto& channel : m_channels) {
        handles.push_back(channel.first);
    }
    for (const auto& camera : m_cameras) {
        handles.push_back(camera.first);
    }
    for (const auto& listener : m_listeners) {
        handles.push_back(listener.first);
    }
    // The host's cameras and listeners out first: should the engine's
    // shut-down fail, the library keeps the channel outputs and the storage
    // for the engine's threads, and they must not reach what is freed here.
    for (const auto& camera : m_cameras) {
        UnSubscribeVidarraCamera(camera.second.camera.get(), EntryOf(camera.second.channel).channel);
    }
    for (const auto& listener : m_listeners) {
        m_application->RemoveListener(listener.second.get());
    }
    // Engine shut down, worker stopped.
    m_application.reset();
    m_channels.clear();
    m_channelHandles.clear();
    m_cameras.clear();
    m_listeners.clear();
    for (const std::uintptr_t handle : handles) {
        HandleTable::Remove(handle);
    }
}

std::uintptr_t CApplication::Channel(const std::string& narrowName, const std::string& utf8Name)
{
    PosChannel* const channel = m_application->GetChannel(narrowName);
    const auto known = m_channelHandles.find(channel);
    if (known != m_channelHandles.end()) {
        return known->second;
    }
    // A channel made but left without a handle (out of memory below) gets
    // one at the next call with its name.
    HandleGuard handle(HandleTable::Add(HandleKind::Channel, shared_from_this()));
    const auto entry = m_channels.emplace(handle.Number(), ChannelEntry{channel, utf8Name}).first;
    try {
        m_channelHandles.emplace(channel, entry->first);
    } catch (...) {
        m_channels.erase(entry);
        throw;
    }
    return handle.Release();
}

CApplication::ChannelEntry& CApplication::EntryOf(const std::uintptr_t channel)
{
    const auto found = m_channels.find(channel);
    if (found == m_channels.end()) {
        BadHandle("channel");
    }
    return found->second;
}

PosChannel& CApplication::ChannelOf(const std::uintptr_t channel)
{
    return *EntryOf(channel).channel;
}

const std::string& CApplication::NameOf(const std::uintptr_t channel)
{
    return EntryOf(channel).name;
}

void CApplication::RemoveChannel(const std::uintptr_t channel)
{
    PosChannel* const removed = EntryOf(channel).channel;
    // Its cameras first: the channel's output keeps its camera list after the
    // removal, and the host's functions must not be called any more.
    for (auto camera = m_cameras.begin(); camera != m_cameras.end();) {
        if (camera->second.channel == channel) {
            UnSubscribeVidarraCamera(camera->second.camera.get(), removed);
            HandleTable::Remove(camera->first);
            camera = m_cameras.erase(camera);
        } else {
            ++camera;
        }
    }
    m_application->RemoveChannel(removed);
    m_channelHandles.erase(removed);
    m_channels.erase(channel);
    HandleTable::Remove(channel);
}

std::uintptr_t CApplication::Subscribe(const std::uintptr_t channel, const cashvigil_camera_callbacks& callbacks,
                                       void* const user)
{
    PosChannel& output = ChannelOf(channel);
    if (!CCamera::Complete(callbacks)) {
        throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, "A camera's callback table has a null entry.");
    }
    HandleGuard handle(HandleTable::Add(HandleKind::Camera, shared_from_this()));
    const auto entry =
        m_cameras.emplace(handle.Number(), CameraEntry{std::make_unique<CCamera>(callbacks, user), channel}).first;
    try {
        SubscribeVidarraCamera(entry->second.camera.get(), &output);
    } catch (...) {
        // Taken out of both outputs again, whichever it reached.
        UnSubscribeVidarraCamera(entry->second.camera.get(), &output);
        m_cameras.erase(entry);
        throw;
    }
    return handle.Release();
}

void CApplication::Unsubscribe(const std::uintptr_t camera)
{
    const auto found = m_cameras.find(camera);
    if (found == m_cameras.end()) {
        BadHandle("camera");
    }
    // Once this returns the outputs no longer call it, and it can go.
    UnSubscribeVidarraCamera(found->second.camera.get(), &ChannelOf(found->second.channel));
    m_cameras.erase(found);
    HandleTable::Remove(camera);
}

std::uintptr_t CApplication::AddListener(const cashvigil_listener_fn notify, void* const user)
{
    HandleGuard handle(HandleTable::Add(HandleKind::Listener, shared_from_this()));
    const auto entry = m_listeners.emplace(handle.Number(), std::make_unique<CListener>(notify, user)).first;
    try {
        m_application->AddListener(entry->second.get());
    } catch (...) {
        m_listeners.erase(entry);
        throw;
    }
    return handle.Release();
}

void CApplication::RemoveListener(const std::uintptr_t listener)
{
    const auto found = m_listeners.find(listener);
    if (found == m_listeners.end()) {
        BadHandle("listener");
    }
    // The storage calls listeners under its listener lock: once this returns,
    // this one is not called any more.
    m_application->RemoveListener(found->second.get());
    m_listeners.erase(found);
    HandleTable::Remove(listener);
}
