/* cashvigil_sdk: the C face, for hosts built with any compiler.
 *
 * The same library as cashvigil_sdk.h, reached through plain C: undecorated
 * cashvigil_ names with the C calling convention, opaque handles, a status
 * code from every call, and no C++ type, exception or runtime object crossing
 * the boundary. It compiles as C99 (and as C++) with <stddef.h> and <stdint.h>
 * only. docs/sdk-integration.md is the guide; cashvigil_sdk_c.hpp is a
 * header-only C++ wrapper over it.
 *
 * Texts. Every text in and out is UTF-8, whatever the host's code page, given
 * as a pointer and a length in bytes (a zero byte inside is part of the text;
 * no terminating zero is needed). A null pointer with length 0 is the empty
 * text. Text that is not well-formed UTF-8 is refused with
 * CASHVIGIL_INVALID_UTF8. Inside, the library also keeps the texts a host
 * sets (a channel's name and source, a POS kind, the log settings) in the
 * system's code page (the ANSI code page on Windows, the locale's, normally
 * UTF-8, on Linux): a text holding a character that code page lacks is
 * refused with CASHVIGIL_UNREPRESENTABLE_TEXT.
 *
 * Memory. Nothing the library returns is freed by the host, and the library
 * frees nothing the host owns. Texts come back by copy into a buffer the host
 * provides (see Buffers below); texts passed to callbacks are the library's,
 * valid only during the call. Every struct and text the host passes in is
 * read during the call and not kept.
 *
 * Handles. An application, a channel, a listener and a subscribed camera are
 * opaque handles. The library never follows a handle as a pointer: a handle
 * that was destroyed or removed (or that belongs to a destroyed application)
 * gets CASHVIGIL_BAD_HANDLE, never a crash, and handles are not reused.
 *
 * Statuses. Every call returns CASHVIGIL_OK or an error status, and leaves a
 * text for the calling thread, read with cashvigil_last_error(). On an error
 * status, nothing changed and no output argument was written (unless the
 * call says otherwise).
 *
 * Threads. Every function may be called from any thread, also at the same
 * time: the calls on one application are carried out one at a time (a call
 * waits for the one in progress, for example cashvigil_application_is_db_connected,
 * which blocks up to three seconds). Callbacks (cameras, listeners, the log)
 * run on the library's and the engine's threads. A callback must return
 * normally (never throw or longjmp out of it) and must not call this library
 * back, except cashvigil_last_error(), cashvigil_sdk_version() and
 * cashvigil_status_text(); other calls from inside a callback are refused
 * with CASHVIGIL_MISUSE (a camera or listener may still set the log callback).
 */
#ifndef CASHVIGIL_SDK_C_H
#define CASHVIGIL_SDK_C_H

#include <stddef.h>
#include <stdint.h>

/* Exported and imported names, and the calling convention of every function
 * and callback. The library is built with CASHVIGIL_SDK_BUILDING defined. */
#if defined(_WIN32)
#  if defined(CASHVIGIL_SDK_BUILDING)
#    define CASHVIGIL_C_API __declspec(dllexport)
#  else
#    define CASHVIGIL_C_API __declspec(dllimport)
#  endif
#  define CASHVIGIL_CALL __cdecl
#else
#  define CASHVIGIL_C_API __attribute__((visibility("default")))
#  define CASHVIGIL_CALL
#endif

#if defined(_MSC_VER)
#  define CASHVIGIL_NORETURN __declspec(noreturn)
#elif defined(__GNUC__) || defined(__clang__)
#  define CASHVIGIL_NORETURN __attribute__((noreturn))
#else
#  define CASHVIGIL_NORETURN
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version this header belongs to; cashvigil_sdk_version() gives the
 * library's. A library of the same major version runs hosts built with this
 * header. */
#define CASHVIGIL_SDK_VERSION_MAJOR 1
#define CASHVIGIL_SDK_VERSION_MINOR 1
#define CASHVIGIL_SDK_VERSION_PATCH 0

/* ---- Statuses ----------------------------------------------------------- */

typedef enum cashvigil_status {
    CASHVIGIL_OK = 0,
    /* A null pointer where one is required, a null text with a length, an
     * out-of-range index, a callback table with a null entry. */
    CASHVIGIL_INVALID_ARGUMENT = 1,
    /* A null handle, or one destroyed, removed or of a destroyed application. */
    CASHVIGIL_BAD_HANDLE = 2,
    /* A text that is not well-formed UTF-8. */
    CASHVIGIL_INVALID_UTF8 = 3,
    /* A text the system's code page cannot hold (see Texts above). */
    CASHVIGIL_UNREPRESENTABLE_TEXT = 4,
    /* The host's buffer is too small; the length needed was written. */
    CASHVIGIL_BUFFER_TOO_SMALL = 5,
    /* The engine refused or failed the call (its reason is in the last error). */
    CASHVIGIL_ENGINE_ERROR = 6,
    CASHVIGIL_OUT_OF_MEMORY = 7,
    /* A call the library cannot carry out in this situation: from inside one
     * of its callbacks, for example. */
    CASHVIGIL_MISUSE = 8,
    /* A fault of the library itself. */
    CASHVIGIL_INTERNAL_ERROR = 9
} cashvigil_status;

/* The text of the last call made on this thread: empty after CASHVIGIL_OK,
 * the reason after an error. Never null; valid until this thread's next call
 * of this library (other than cashvigil_last_error itself). */
CASHVIGIL_C_API const char* CASHVIGIL_CALL cashvigil_last_error(void);

/* A fixed English name of a status ("ok", "invalid argument", ...); never
 * null, valid for the life of the library. Does not touch the last error. */
CASHVIGIL_C_API const char* CASHVIGIL_CALL cashvigil_status_text(cashvigil_status status);

/* The library's version, "major.minor.patch"; never null, valid for the life
 * of the library. Does not touch the last error. */
CASHVIGIL_C_API const char* CASHVIGIL_CALL cashvigil_sdk_version(void);

/* ---- Handles ------------------------------------------------------------ */

typedef struct cashvigil_application cashvigil_application;
typedef struct cashvigil_channel cashvigil_channel;
typedef struct cashvigil_listener cashvigil_listener;
typedef struct cashvigil_camera cashvigil_camera;

/* ---- Buffers ------------------------------------------------------------
 * A function that gives a text back takes (buffer, capacity, length):
 * *length receives the text's length in bytes, without a terminating zero;
 * when capacity > *length, the text and a terminating zero are copied into
 * buffer and the call returns CASHVIGIL_OK. A null buffer with capacity 0
 * asks for the length only (CASHVIGIL_OK). Otherwise nothing is copied and
 * the call returns CASHVIGIL_BUFFER_TOO_SMALL with *length set. */

/* ---- The application ---------------------------------------------------- */

/* Makes an independent application with its own engine application, and
 * gives its handle in *application. Several may live at once. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_create(cashvigil_application** application);

/* The orderly tear-down: waits for a call on this application in progress,
 * unsubscribes its cameras and drops its listeners, frees its channels, shuts
 * the engine application down and stops the library's worker. No callback of
 * this application runs after it returns. Every handle of this application
 * is invalid afterwards (CASHVIGIL_BAD_HANDLE). */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_destroy(cashvigil_application* application);

/* Ends the host process at once with exit code 0: no tear-down, no engine
 * shut-down, no exit handler of the host runs. Never returns. */
CASHVIGIL_NORETURN CASHVIGIL_C_API void CASHVIGIL_CALL cashvigil_terminate_process(void);

/* Settings of the engine's event database. Texts as everywhere (UTF-8,
 * pointer and length). */
typedef struct cashvigil_log_settings {
    const char* db_server;
    size_t db_server_length;
    const char* db_name;
    size_t db_name_length;
    const char* db_user;
    size_t db_user_length;
    const char* db_password;
    size_t db_password_length;
    int16_t db_port;
    int32_t log_option; /* only the low 16 bits reach the engine */
} cashvigil_log_settings;

/* Replaces the log settings as a whole; every call reaches the engine. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_set_log_settings(
    cashvigil_application* application, const cashvigil_log_settings* settings);

/* Hands pending changes to the engine, then asks it whether its database is
 * connected: *connected is 1 or 0. Blocks for at most three seconds; 0 when
 * the engine did not answer in time. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_is_db_connected(
    cashvigil_application* application, int* connected);

/* Passed to the engine at once, and kept in the display settings. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_set_ui_values(
    cashvigil_application* application, int32_t first, int32_t second);

/* visible: 0 hides, any other value shows. Every call reaches the engine. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_set_visible(
    cashvigil_application* application, int visible);

/* The engine's state value, unchanged, in *state. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_state(
    cashvigil_application* application, int32_t* state);

/* The POS kinds: their number (ten) in *count, and the name at index
 * (0 .. count-1, in a fixed order) as UTF-8 into a buffer (see Buffers). An
 * index out of range is CASHVIGIL_INVALID_ARGUMENT. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_pos_kind_count(
    cashvigil_application* application, size_t* count);
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_pos_kind(
    cashvigil_application* application, size_t index, char* buffer, size_t capacity, size_t* length);

/* ---- Listeners ----------------------------------------------------------- */

/* Called on the engine's threads when the engine reports a value; `text` is
 * UTF-8 of `length` bytes followed by a zero byte (the engine's reports carry
 * an empty text). */
typedef void(CASHVIGIL_CALL* cashvigil_listener_fn)(void* user, const char* text, size_t length, int32_t value);

/* Registers `notify` with `user` (handed back untouched) and gives the
 * registration's handle in *listener. Each registration is called on its
 * own: registering the same function twice calls it twice. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_add_listener(
    cashvigil_application* application, cashvigil_listener_fn notify, void* user, cashvigil_listener** listener);

/* Ends a registration: once this returns, its function is not called again.
 * The handle is invalid afterwards. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_listener_remove(cashvigil_listener* listener);

/* ---- Channels ------------------------------------------------------------ */

/* The live channel of that name (compared byte for byte) or a new one, in
 * *channel. Asking twice for one name gives the same handle. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_application_channel(
    cashvigil_application* application, const char* name, size_t length, cashvigil_channel** channel);

/* The channel's name, as given, into a buffer (see Buffers). */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_channel_name(
    cashvigil_channel* channel, char* buffer, size_t capacity, size_t* length);

/* Where the engine reads the desk's POS data from (the engine's format). A
 * setter that finds its value unchanged does nothing; a change reaches the
 * engine about one second after the last change. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_channel_set_source(
    cashvigil_channel* channel, const char* source, size_t length);

/* One of the names of cashvigil_application_pos_kind; other texts are passed
 * to the engine as they are. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_channel_set_kind(
    cashvigil_channel* channel, const char* kind, size_t length);

/* enabled: 0 disables, any other value enables. A new channel is disabled. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_channel_set_enabled(cashvigil_channel* channel, int enabled);

/* Removes the channel: its cameras are unsubscribed first (their handles
 * become invalid), then the channel is deleted. The channel's handle is
 * invalid afterwards; asking for its name again makes a new channel. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_channel_remove(cashvigil_channel* channel);

/* ---- Cameras ------------------------------------------------------------- */

/* A camera of the host: five functions, all required, each handed the user
 * pointer given at subscription. Times are the engine's times x 1000. A text
 * is UTF-8 of `length` bytes followed by a zero byte. They run on the
 * engine's threads, one at a time per channel. */
typedef struct cashvigil_camera_callbacks {
    void(CASHVIGIL_CALL* on_text)(void* user, int64_t time, const char* text, size_t length);
    void(CASHVIGIL_CALL* on_code)(void* user, int32_t code);
    void(CASHVIGIL_CALL* on_reset)(void* user);
    void(CASHVIGIL_CALL* on_monitor_trigger)(void* user);
    void(CASHVIGIL_CALL* on_monitor_time)(void* user, int64_t time);
} cashvigil_camera_callbacks;

/* Subscribes a camera to a channel's texts, codes, resets, monitor triggers
 * and times, after the channel's other cameras, and gives the subscription's
 * handle in *camera. The table is copied; `user` is handed back untouched. A
 * null entry in the table is CASHVIGIL_INVALID_ARGUMENT. Each subscription is
 * a camera of its own: subscribing the same table twice delivers twice. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_channel_subscribe(
    cashvigil_channel* channel, const cashvigil_camera_callbacks* callbacks, void* user, cashvigil_camera** camera);

/* Ends a subscription: once this returns, none of its functions is called
 * again. The handle is invalid afterwards. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_camera_unsubscribe(cashvigil_camera* camera);

/* ---- The library's own log ------------------------------------------------ */

typedef enum cashvigil_log_level {
    CASHVIGIL_LOG_ERROR = 0,   /* something failed that the host did not see fail */
    CASHVIGIL_LOG_WARNING = 1, /* a refused call, a slow delivery, a callback that threw */
    CASHVIGIL_LOG_INFO = 2
} cashvigil_log_level;

/* `component` is a short fixed name ("c-face", "notifier", "camera", ...),
 * zero-terminated; `message` is UTF-8 of `length` bytes followed by a zero
 * byte. Both are the library's, valid during the call only. */
typedef void(CASHVIGIL_CALL* cashvigil_log_fn)(void* user, cashvigil_log_level level, const char* component,
                                                const char* message, size_t length);

/* Sets the process's one log callback (for every application), or turns the
 * log off with a null function; nothing is logged without one. Once this
 * returns, the previous callback is not called again (this waits for its
 * calls in progress). The callback is called on the thread where the event
 * happens: a refused call on the caller's thread, after the application's
 * lock is released; a failed or slow delivery to the engine on the
 * library's worker, which waits for it (so a slow callback delays the next
 * deliveries and the application's destruction, and loses nothing). Calls
 * from several threads may overlap. A callback that throws (C++) loses its
 * message and nothing else. What is logged:
 *   CASHVIGIL_LOG_ERROR   "notifier": an engine update failed or threw (the
 *                         rest of that delivery is lost);
 *   CASHVIGIL_LOG_WARNING "c-face": a call refused, with the last error's text
 *                         (not CASHVIGIL_BUFFER_TOO_SMALL);
 *                         "notifier": a delivery to the engine took longer
 *                         than half a second;
 *                         "camera", "listener": a host callback threw. */
CASHVIGIL_C_API cashvigil_status CASHVIGIL_CALL cashvigil_set_log_callback(cashvigil_log_fn log, void* user);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CASHVIGIL_SDK_C_H */
