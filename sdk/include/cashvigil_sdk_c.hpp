// cashvigil_sdk: a header-only C++ wrapper over the C face (cashvigil_sdk_c.h).
//
// Compiled by the host's own compiler, it is the recommended way for a new
// C++ host: RAII handles, std::string_view in, std::string out, and an
// exception (cashvigil::Error, raised here, in the host's code) for every
// status other than CASHVIGIL_OK. Nothing of it crosses the library's
// boundary: the library sees plain C calls only. C++17.
//
// Lifetimes: an Application owns its engine application; Channel is a light
// handle (a copy refers to the same channel) valid until it is removed or its
// application goes; a Subscription and a ListenerRegistration end their
// registration when destroyed. A Camera, a listener's function and a LogSink
// must outlive their registrations. Threads as in cashvigil_sdk_c.h.
#ifndef CASHVIGIL_SDK_C_HPP
#define CASHVIGIL_SDK_C_HPP

#include "cashvigil_sdk_c.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cashvigil {

// A status other than CASHVIGIL_OK, with the library's last-error text.
class Error : public std::runtime_error {
public:
    Error(cashvigil_status status, const char* text) : std::runtime_error(text), m_status(status) {}
    cashvigil_status status() const noexcept { return m_status; }

private:
    cashvigil_status m_status;
};

namespace detail {

inline void Check(cashvigil_status status)
{
    if (status != CASHVIGIL_OK) {
        throw Error(status, cashvigil_last_error());
    }
}

// A text by the C face's buffer rule: the length first, then the copy.
template <typename Call>
std::string ReadText(Call&& call)
{
    std::size_t length = 0;
    Check(call(nullptr, 0, &length));
    std::string text(length + 1, '\0');
    Check(call(&text[0], text.size(), &length));
    text.resize(length);
    return text;
}

}  // namespace detail

inline std::string Version()
{
    return cashvigil_sdk_version();
}

// A camera of the host. Called on the engine's threads; an exception thrown
// by an override is caught here (it must not reach the library) and the call
// is dropped.
class Camera {
public:
    virtual ~Camera() = default;
    virtual void OnText(std::int64_t time, std::string_view utf8Text) = 0;
    virtual void OnCode(std::int32_t code) = 0;
    virtual void OnReset() = 0;
    virtual void OnMonitorTrigger() = 0;
    virtual void OnMonitorTime(std::int64_t time) = 0;

    static const cashvigil_camera_callbacks& Table()
    {
        static const cashvigil_camera_callbacks table = {
            [](void* user, std::int64_t time, const char* text, std::size_t length) {
                Guard([&] { static_cast<Camera*>(user)->OnText(time, std::string_view(text, length)); });
            },
            [](void* user, std::int32_t code) {
                Guard([&] { static_cast<Camera*>(user)->OnCode(code); });
            },
            [](void* user) { Guard([&] { static_cast<Camera*>(user)->OnReset(); }); },
            [](void* user) { Guard([&] { static_cast<Camera*>(user)->OnMonitorTrigger(); }); },
            [](void* user, std::int64_t time) {
                Guard([&] { static_cast<Camera*>(user)->OnMonitorTime(time); });
            }};
        return table;
    }

private:
    template <typename Call>
    static void Guard(Call&& call) noexcept
    {
        try {
            call();
        } catch (...) {
            // Dropped: an exception must not unwind through the library.
        }
    }
};

// One camera subscribed to one channel; destroying it unsubscribes.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(cashvigil_camera* handle) : m_handle(handle) {}
    Subscription(Subscription&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    ~Subscription() { Reset(); }

    // Unsubscribes now. A subscription its channel's removal or its
    // application's destruction already ended is simply forgotten.
    void Reset() noexcept
    {
        if (m_handle != nullptr) {
            cashvigil_camera_unsubscribe(std::exchange(m_handle, nullptr));
        }
    }
    cashvigil_camera* handle() const noexcept { return m_handle; }

private:
    cashvigil_camera* m_handle = nullptr;
};

// One cash desk; a light handle, valid until removed or its application goes.
class Channel {
public:
    explicit Channel(cashvigil_channel* handle) : m_handle(handle) {}

    std::string Name() const
    {
        return detail::ReadText([this](char* buffer, std::size_t capacity, std::size_t* length) {
            return cashvigil_channel_name(m_handle, buffer, capacity, length);
        });
    }
    void SetSource(std::string_view source)
    {
        detail::Check(cashvigil_channel_set_source(m_handle, source.data(), source.size()));
    }
    void SetKind(std::string_view kind)
    {
        detail::Check(cashvigil_channel_set_kind(m_handle, kind.data(), kind.size()));
    }
    void SetEnabled(bool enabled) { detail::Check(cashvigil_channel_set_enabled(m_handle, enabled ? 1 : 0)); }
    // `camera` must outlive the subscription.
    Subscription Subscribe(Camera& camera)
    {
        cashvigil_camera* handle = nullptr;
        detail::Check(cashvigil_channel_subscribe(m_handle, &Camera::Table(), &camera, &handle));
        return Subscription(handle);
    }
    // Ends this channel's subscriptions too.
    void Remove() { detail::Check(cashvigil_channel_remove(m_handle)); }

    cashvigil_channel* handle() const noexcept { return m_handle; }
    friend bool operator==(const Channel& a, const Channel& b) { return a.m_handle == b.m_handle; }
    friend bool operator!=(const Channel& a, const Channel& b) { return a.m_handle != b.m_handle; }

private:
    cashvigil_channel* m_handle;
};

using ListenerFunction = std::function<void(std::string_view text, std::int32_t value)>;

// One listener registration; destroying it removes the listener. It owns
// the function, which is called on the engine's threads (an exception out of
// it is caught here).
class ListenerRegistration {
public:
    ListenerRegistration() = default;
    ListenerRegistration(cashvigil_application* application, ListenerFunction function)
        : m_function(std::make_unique<ListenerFunction>(std::move(function)))
    {
        detail::Check(cashvigil_application_add_listener(application, &Notify, m_function.get(), &m_handle));
    }
    ListenerRegistration(ListenerRegistration&& other) noexcept
        : m_function(std::move(other.m_function)), m_handle(std::exchange(other.m_handle, nullptr))
    {
    }
    ListenerRegistration& operator=(ListenerRegistration&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_function = std::move(other.m_function);
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    ~ListenerRegistration() { Reset(); }

    void Reset() noexcept
    {
        if (m_handle != nullptr) {
            cashvigil_listener_remove(std::exchange(m_handle, nullptr));
        }
        m_function.reset();
    }

private:
    static void CASHVIGIL_CALL Notify(void* user, const char* text, std::size_t length, std::int32_t value)
    {
        try {
            (*static_cast<ListenerFunction*>(user))(std::string_view(text, length), value);
        } catch (...) {
            // Dropped: an exception must not unwind through the library.
        }
    }

    std::unique_ptr<ListenerFunction> m_function;
    cashvigil_listener* m_handle = nullptr;
};

struct LogSettings {
    std::string_view dbServer;
    std::string_view dbName;
    std::string_view dbUser;
    std::string_view dbPassword;
    std::int16_t dbPort = 0;
    std::int32_t logOption = 0;
};

// The application: made on construction, torn down in order on destruction.
class Application {
public:
    Application() { detail::Check(cashvigil_application_create(&m_handle)); }
    Application(Application&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    Application& operator=(Application&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    ~Application() { Reset(); }

    void Reset() noexcept
    {
        if (m_handle != nullptr) {
            cashvigil_application_destroy(std::exchange(m_handle, nullptr));
        }
    }

    void SetLogSettings(const LogSettings& settings)
    {
        cashvigil_log_settings c{};
        c.db_server = settings.dbServer.data();
        c.db_server_length = settings.dbServer.size();
        c.db_name = settings.dbName.data();
        c.db_name_length = settings.dbName.size();
        c.db_user = settings.dbUser.data();
        c.db_user_length = settings.dbUser.size();
        c.db_password = settings.dbPassword.data();
        c.db_password_length = settings.dbPassword.size();
        c.db_port = settings.dbPort;
        c.log_option = settings.logOption;
        detail::Check(cashvigil_application_set_log_settings(m_handle, &c));
    }
    bool IsDbConnected()
    {
        int connected = 0;
        detail::Check(cashvigil_application_is_db_connected(m_handle, &connected));
        return connected != 0;
    }
    void SetUiValues(std::int32_t first, std::int32_t second)
    {
        detail::Check(cashvigil_application_set_ui_values(m_handle, first, second));
    }
    void SetVisible(bool visible) { detail::Check(cashvigil_application_set_visible(m_handle, visible ? 1 : 0)); }
    std::int32_t State()
    {
        std::int32_t state = 0;
        detail::Check(cashvigil_application_state(m_handle, &state));
        return state;
    }
    std::vector<std::string> PosKinds()
    {
        std::size_t count = 0;
        detail::Check(cashvigil_application_pos_kind_count(m_handle, &count));
        std::vector<std::string> kinds;
        kinds.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            kinds.push_back(detail::ReadText([this, index](char* buffer, std::size_t capacity, std::size_t* length) {
                return cashvigil_application_pos_kind(m_handle, index, buffer, capacity, length);
            }));
        }
        return kinds;
    }
    Channel GetChannel(std::string_view name)
    {
        cashvigil_channel* channel = nullptr;
        detail::Check(cashvigil_application_channel(m_handle, name.data(), name.size(), &channel));
        return Channel(channel);
    }
    ListenerRegistration AddListener(ListenerFunction function)
    {
        return ListenerRegistration(m_handle, std::move(function));
    }

    cashvigil_application* handle() const noexcept { return m_handle; }

private:
    cashvigil_application* m_handle = nullptr;
};

using LogFunction =
    std::function<void(cashvigil_log_level level, std::string_view component, std::string_view message)>;

// The library's log, sent to a function while this lives (one at a time in
// a process: the latest made wins, and its destruction turns the log off).
class LogSink {
public:
    explicit LogSink(LogFunction function) : m_function(std::make_unique<LogFunction>(std::move(function)))
    {
        detail::Check(cashvigil_set_log_callback(&Log, m_function.get()));
    }
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;
    ~LogSink() { cashvigil_set_log_callback(nullptr, nullptr); }

private:
    static void CASHVIGIL_CALL Log(void* user, cashvigil_log_level level, const char* component, const char* message,
                                   std::size_t length)
    {
        try {
            (*static_cast<LogFunction*>(user))(level, component, std::string_view(message, length));
        } catch (...) {
            // Dropped: an exception must not unwind through the library.
        }
    }

    std::unique_ptr<LogFunction> m_function;
};

}  // namespace cashvigil

#endif  // CASHVIGIL_SDK_C_HPP
