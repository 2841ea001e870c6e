/*
 * Turns calls from the channel outputs into calls of the host's C functions, with the host's user
 * pointer first. The five forwarding methods go through Callback and return true even when the
 * host's function threw, so the outputs do not learn of it. They call the pointers without a null
 * test, because CApplication::Subscribe runs Complete before it makes a CCamera.
 */
#include "CCamera.h"

#include "CallbackScope.h"
#include "LibraryLog.h"

namespace {

// Runs the host's function as a callback: C face calls from inside it are
// refused, and what a C++ host throws stops here.
template <typename Call>
void Callback(const char* what, Call&& call)
{
    const CallbackScope scope;
    try {
        call();
    } catch (...) {
        LibraryLog::ReportCaught(LibraryLog::Level::Warning, "camera", what);
    }
}

}  // namespace

CCamera::CCamera(const cashvigil_camera_callbacks& callbacks, void* const user) : m_callbacks(callbacks), m_user(user)
{
}

bool CCamera::Complete(const cashvigil_camera_callbacks& callbacks)
{
    return callbacks.on_text != nullptr && callbacks.on_code != nullptr && callbacks.on_reset != nullptr
           && callbacks.on_monitor_trigger != nullptr && callbacks.on_monitor_time != nullptr;
}

bool CCamera::OnPosText(const std::int64_t time, const std::string& utf8Text)
{
    // Pointer and size come from the caller's string, so the host must copy what it wants to keep.
    Callback("A camera's on_text threw",
             [&] { m_callbacks.on_text(m_user, time, utf8Text.c_str(), utf8Text.size()); });
    return true;
}

bool CCamera::OnPosReset()
{
    Callback("A camera's on_reset threw", [&] { m_callbacks.on_reset(m_user); });
    return true;
}

bool CCamera::OnPosCode(const std::int32_t code)
{
    Callback("A camera's on_code threw", [&] { m_callbacks.on_code(m_user, code); });
    return true;
}

bool CCamera::OnMonitorTrigger()
{
    Callback("A camera's on_monitor_trigger threw", [&] { m_callbacks.on_monitor_trigger(m_user); });
    return true;
}

bool CCamera::OnMonitorTime(const std::int64_t time)
{
    Callback("A camera's on_monitor_time threw", [&] { m_callbacks.on_monitor_time(m_user, time); });
    return true;
}
