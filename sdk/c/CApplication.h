// One application of the C face: the application object the C++ face uses,
// the lock that lets many host threads call it one at a time, and what the C
// face made for it (channel handles, the host's cameras and listeners).
#ifndef CASHVIGIL_SDK_C_APPLICATION_H
#define CASHVIGIL_SDK_C_APPLICATION_H

#include "HandleTable.h"
#include "cashvigil_sdk.h"
#include "cashvigil_sdk_c.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CCamera;
class CListener;

// Every operation runs inside a Session, which holds the lock; after Destroy
// every operation and every Session of its handles fails with
// CASHVIGIL_BAD_HANDLE.
class CApplication final : public std::enable_shared_from_this<CApplication> {
public:
    // The application of a handle, locked for one call. Throws CFaceError
    // (CASHVIGIL_BAD_HANDLE) for a handle that is not live, also one whose
    // application was destroyed while this waited for the lock.
    class Session {
    public:
        Session(const void* handle, HandleKind kind);
        CApplication* operator->() const { return m_application.get(); }

    private:
        std::shared_ptr<CApplication> m_application;
        std::unique_lock<std::mutex> m_guard;
    };

    explicit CApplication(std::unique_ptr<PosApplication> application);
    ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // Makes an application object and its handle.
    static std::uintptr_t Create();
    // The orderly tear-down; every handle of this application goes.
    void Destroy(std::uintptr_t self);

    PosApplication& Application() { return *m_application; }

    // The handle of the channel of that name (narrow text for the
    // application object, UTF-8 as the host gave it), made if new.
    std::uintptr_t Channel(const std::string& narrowName, const std::string& utf8Name);
    PosChannel& ChannelOf(std::uintptr_t channel);
    const std::string& NameOf(std::uintptr_t channel);
    // Unsubscribes the channel's cameras, then removes it.
    void RemoveChannel(std::uintptr_t channel);

    std::uintptr_t Subscribe(std::uintptr_t channel, const cashvigil_camera_callbacks& callbacks, void* user);
    void Unsubscribe(std::uintptr_t camera);

    std::uintptr_t AddListener(cashvigil_listener_fn notify, void* user);
    void RemoveListener(std::uintptr_t listener);

private:
    struct ChannelEntry {
        PosChannel* channel;
        std::string name;  // UTF-8, as the host gave it
    };
    struct CameraEntry {
        std::unique_ptr<CCamera> camera;
        std::uintptr_t channel;
    };

    ChannelEntry& EntryOf(std::uintptr_t channel);

    std::mutex m_lock;
    std::unique_ptr<PosApplication> m_application;  // null once destroyed
    std::map<std::uintptr_t, ChannelEntry> m_channels;
    std::map<PosChannel*, std::uintptr_t> m_channelHandles;
    std::map<std::uintptr_t, CameraEntry> m_cameras;
    std::map<std::uintptr_t, std::unique_ptr<CListener>> m_listeners;
};

#endif  // CASHVIGIL_SDK_C_APPLICATION_H
