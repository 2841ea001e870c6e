// The functions of cashvigil_sdk_c.h: each checks and converts its arguments,
// calls the application object the C++ face uses, and returns a status.
#include "cashvigil_sdk_c.h"

#include "CApplication.h"
#include "CFaceError.h"
#include "CText.h"
#include "CallEdge.h"
#include "LastError.h"
#include "LibraryLog.h"
#include "ProcessTermination.h"

#include <string>
#include <utility>

// Compares the numbers a host compiles against with the numbers of this build, so a header that
// was not updated along with the project stops the build.
static_assert(CASHVIGIL_SDK_VERSION_MAJOR == CASHVIGIL_BUILD_VERSION_MAJOR
                  && CASHVIGIL_SDK_VERSION_MINOR == CASHVIGIL_BUILD_VERSION_MINOR
                  && CASHVIGIL_SDK_VERSION_PATCH == CASHVIGIL_BUILD_VERSION_PATCH,
              "cashvigil_sdk_c.h's version differs from the project's");

namespace {

using Session = CApplication::Session;

// The exception leaves through the lambda given to CallEdge::Run, so nothing after a failed
// Require runs. Output pointers are tested before the work, because a handle or value made first
// could not be handed over.
template <typename T>
void Require(const T* pointer, const char* what)
{
    if (pointer == nullptr) {
        throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, std::string("Null ") + what + ".");
    }
}

}  // namespace

const char* cashvigil_last_error(void)
{
    return LastError::Text();
}

// A C host can pass a number that no case names; it drops out of the switch to the last return, so
// the result is never null.
const char* cashvigil_status_text(const cashvigil_status status)
{
    switch (status) {
    case CASHVIGIL_OK:
        return "ok";
    case CASHVIGIL_INVALID_ARGUMENT:
        return "invalid argument";
    case CASHVIGIL_BAD_HANDLE:
        return "bad handle";
    case CASHVIGIL_INVALID_UTF8:
        return "invalid UTF-8";
    case CASHVIGIL_UNREPRESENTABLE_TEXT:
        return "unrepresentable text";
    case CASHVIGIL_BUFFER_TOO_SMALL:
        return "buffer too small";
    case CASHVIGIL_ENGINE_ERROR:
        return "engine error";
    case CASHVIGIL_OUT_OF_MEMORY:
        return "out of memory";
    case CASHVIGIL_MISUSE:
        return "misuse";
    case CASHVIGIL_INTERNAL_ERROR:
        return "internal error";
    }
    return "unknown status";
}

const char* cashvigil_sdk_version(void)
{
    return CASHVIGIL_BUILD_VERSION_TEXT;
}

cashvigil_status cashvigil_application_create(cashvigil_application** application)
{
    // If Create throws, the assignment does not take place and *application keeps its old value.
    return CallEdge::Run(__func__, [&] {
        Require(application, "application");
        *application = HandleTable::Handle<cashvigil_application>(CApplication::Create());
    });
}

cashvigil_status cashvigil_application_destroy(cashvigil_application* application)
{
    return CallEdge::Run(__func__, [&] {
        // The session's shared pointer keeps the CApplication, and the mutex in it, alive while
        // Destroy takes its handles out of the table. At the end the lock is released first and
        // the object let go second, since m_guard is declared after m_application. A call that
        // waited for the lock then fails with CASHVIGIL_BAD_HANDLE.
        const Session session(application, HandleKind::Application);
        session->Destroy(HandleTable::Number(application));
    });
}

void cashvigil_terminate_process(void)
{
    sdkplatform::TerminateCurrentProcess(0);
}

cashvigil_status cashvigil_application_set_log_settings(cashvigil_application* application,
                                                        const cashvigil_log_settings* settings)
{
    return CallEdge::Run(__func__, [&] {
        Require(settings, "settings");
        // All texts are converted before the session is opened, so one bad text fails the whole
        // call and the earlier settings stay in force. A text may be left out as null with length
        // zero, as the C99 test does after its memset.
        PosLogSettings converted;
        converted.dbServer = CText::ToNarrow(settings->db_server, settings->db_server_length, "db_server");
        converted.dbName = CText::ToNarrow(settings->db_name, settings->db_name_length, "db_name");
        converted.dbUser = CText::ToNarrow(settings->db_user, settings->db_user_length, "db_user");
        converted.dbPassword = CText::ToNarrow(settings->db_password, settings->db_password_length, "db_password");
        converted.dbPort = settings->db_port;
        converted.logOption = settings->log_option;
        const Session session(application, HandleKind::Application);
        session->Application().SetLogSettings(converted);
    });
}

cashvigil_status cashvigil_application_is_db_connected(cashvigil_application* application, int* connected)
{
    return CallEdge::Run(__func__, [&] {
        Require(connected, "connected");
        const Session session(application, HandleKind::Application);
        *connected = session->Application().IsDbConnected() ? 1 : 0;
    });
}

cashvigil_status cashvigil_application_set_ui_values(cashvigil_application* application, const int32_t first,
                                                     const int32_t second)
{
    return CallEdge::Run(__func__, [&] {
        const Session session(application, HandleKind::Application);
        session->Application().SetUiValues(first, second);
    });
}

cashvigil_status cashvigil_application_set_visible(cashvigil_application* application, const int visible)
{
    return CallEdge::Run(__func__, [&] {
        const Session session(application, HandleKind::Application);
        session->Application().SetVisible(visible != 0);
    });
}

cashvigil_status cashvigil_application_state(cashvigil_application* application, int32_t* state)
{
    return CallEdge::Run(__func__, [&] {
        Require(state, "state");
        const Session session(application, HandleKind::Application);
        *state = session->Application().GetState();
    });
}

cashvigil_status cashvigil_application_pos_kind_count(cashvigil_application* application, size_t* count)
{
    return CallEdge::Run(__func__, [&] {
        Require(count, "count");
        const Session session(application, HandleKind::Application);
        *count = session->Application().GetPosKinds().size();
    });
}

cashvigil_status cashvigil_application_pos_kind(cashvigil_application* application, const size_t index, char* buffer,
                                                const size_t capacity, size_t* length)
{
    return CallEdge::Run(__func__, [&] {
        std::string name;
        {
            // The lock covers only the reading of the list; name lives outside this block so that
            // the host's buffer is written after the lock is released.
            const Session session(application, HandleKind::Application);
            const std::list<std::string> kinds = session->Application().GetPosKinds();
            // Stepping past the end of the list would be undefined, so the index is tested first.
            // With 10 kinds, 9 is the last good index and 10 is refused with "Index 10 is past the
            // 10 POS kinds."
            if (index >= kinds.size()) {
                throw CFaceError(CASHVIGIL_INVALID_ARGUMENT,
                                 "Index " + std::to_string(index) + " is past the " + std::to_string(kinds.size())
                                     + " POS kinds.");
            }
            name = CText::FromPosKind(*std::next(kinds.begin(), static_cast<std::ptrdiff_t>(index)));
        }
        CText::CopyOut(name, buffer, capacity, length);
    });
}

cashvigil_status cashvigil_application_add_listener(cashvigil_application* application,
                                                    const cashvigil_listener_fn notify, void* user,
                                                    cashvigil_listener** listener)
{
    return CallEdge::Run(__func__, [&] {
        Require(listener, "listener");
        if (notify == nullptr) {
            throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, "Null notify function.");
        }
        const Session session(application, HandleKind::Application);
        *listener = HandleTable::Handle<cashvigil_listener>(session->AddListener(notify, user));
    });
}

cashvigil_status cashvigil_listener_remove(cashvigil_listener* listener)
{
    return CallEdge::Run(__func__, [&] {
        // A listener's handle leads to its application, because AddListener entered it in the
        // table with shared_from_this(); the host need not name the application. The handle's
        // number then picks the entry within it. Channel and camera handles work the same way.
        const Session session(listener, HandleKind::Listener);
        session->RemoveListener(HandleTable::Number(listener));
    });
}

cashvigil_status cashvigil_application_channel(cashvigil_application* application, const char* name,
                                               const size_t length, cashvigil_channel** channel)
{
    return CallEdge::Run(__func__, [&] {
        Require(channel, "channel");
        // Converted before the session, so a name that fails here never makes a channel. The
        // narrow form finds the channel; the UTF-8 form is kept for cashvigil_channel_name. A
        // second call with the same name gives the same handle.
        const std::string narrow = CText::ToNarrow(name, length, "name");
        // With length zero the name may be null, and a std::string is not to be built from a null
        // pointer.
        std::string utf8 = length == 0 ? std::string() : std::string(name, length);
        const Session session(application, HandleKind::Application);
        *channel = HandleTable::Handle<cashvigil_channel>(session->Channel(narrow, std::move(utf8)));
    });
}

cashvigil_status cashvigil_channel_name(cashvigil_channel* channel, char* buffer, const size_t capacity,
                                        size_t* length)
{
    return CallEdge::Run(__func__, [&] {
        std::string name;
        {
            const Session session(channel, HandleKind::Channel);
            // A copy, because NameOf returns a reference into the channel's entry, which another
            // thread may erase with cashvigil_channel_remove once the lock is free.
            name = session->NameOf(HandleTable::Number(channel));
        }
        CText::CopyOut(name, buffer, capacity, length);
    });
}

cashvigil_status cashvigil_channel_set_source(cashvigil_channel* channel, const char* source, const size_t length)
{
    return CallEdge::Run(__func__, [&] {
        const std::string narrow = CText::ToNarrow(source, length, "source");
        const Session session(channel, HandleKind::Channel);
        session->ChannelOf(HandleTable::Number(channel)).SetPosSource(narrow);
    });
}

cashvigil_status cashvigil_channel_set_kind(cashvigil_channel* channel, const char* kind, const size_t length)
{
    return CallEdge::Run(__func__, [&] {
        const std::string displayName = CText::ToPosKind(kind, length);
        const Session session(channel, HandleKind::Channel);
        session->ChannelOf(HandleTable::Number(channel)).SetPosKind(displayName);
    });
}

cashvigil_status cashvigil_channel_set_enabled(cashvigil_channel* channel, const int enabled)
{
    return CallEdge::Run(__func__, [&] {
        const Session session(channel, HandleKind::Channel);
        session->ChannelOf(HandleTable::Number(channel)).SetEnabled(enabled != 0);
    });
}

cashvigil_status cashvigil_channel_remove(cashvigil_channel* channel)
{
    return CallEdge::Run(__func__, [&] {
        const Session session(channel, HandleKind::Channel);
        // The handles of the channel's cameras go too: a channel with two cameras takes three
        // handles with it, and a later cashvigil_camera_unsubscribe on one of the two gives
        // CASHVIGIL_BAD_HANDLE.
        session->RemoveChannel(HandleTable::Number(channel));
    });
}

cashvigil_status cashvigil_channel_subscribe(cashvigil_channel* channel, const cashvigil_camera_callbacks* callbacks,
                                             void* user, cashvigil_camera** camera)
{
    return CallEdge::Run(__func__, [&] {
        // Only the table itself is tested here; null entries in it are refused by
        // CApplication::Subscribe. CCamera copies the table, so the host may drop its own after
        // the call, but the functions and user must last as long as the subscription. The engine
        // may call them before *camera is written.
        Require(callbacks, "callbacks");
        Require(camera, "camera");
        const Session session(channel, HandleKind::Channel);
        *camera = HandleTable::Handle<cashvigil_camera>(
            session->Subscribe(HandleTable::Number(channel), *callbacks, user));
    });
}

cashvigil_status cashvigil_camera_unsubscribe(cashvigil_camera* camera)
{
    return CallEdge::Run(__func__, [&] {
        const Session session(camera, HandleKind::Camera);
        // The entry remembers the channel, so the camera's handle is enough. After success the
        // host may free what user points to.
        session->Unsubscribe(HandleTable::Number(camera));
    });
}

cashvigil_status cashvigil_set_log_callback(const cashvigil_log_fn log, void* user)
{
    if (LibraryLog::InSink()) {
        LastError::Set("cashvigil_set_log_callback: called from inside the log callback.");
        return CASHVIGIL_MISUSE;
    }
    // Not through CallEdge: a camera's or listener's function may set it.
    try {
        LibraryLog::Sink sink;
        if (log != nullptr) {
            // log and user are captured by value because the sink outlives this call. The cast
            // needs LibraryLog::Level and cashvigil_log_level to use the same numbers for the same
            // levels.
            sink = [log, user](const LibraryLog::Level level, const char* component, const std::string& message) {
                log(user, static_cast<cashvigil_log_level>(level), component, message.c_str(), message.size());
            };
        }
        LibraryLog::SetSink(std::move(sink));
        LastError::Clear();
        return CASHVIGIL_OK;
    } catch (...) {
        // Whatever was thrown is reported as out of memory, since nothing may unwind into a C
        // caller.
        LastError::Set("cashvigil_set_log_callback: out of memory.");
        return CASHVIGIL_OUT_OF_MEMORY;
    }
}
