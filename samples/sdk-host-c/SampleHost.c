/* The C sample host: drives cashvigil_sdk through its C face
 * (cashvigil_sdk_c.h) the way a host built with any compiler does, and prints
 * every step, so the road of a change can be followed from the host's call
 * to its camera:
 *
 *   host call -> the channel stores its record -> the library tells the
 *   engine about one second after the last change, in one batch -> the
 *   engine reads the record back -> the engine drives the channel's outputs
 *   -> the subscribed camera (and the listener) print what they get.
 *
 * The engine here is the stand-in (liborvane_sdk, orvane_sdk.dll), whose
 * replay job sends the lines of a receipt file, the channel's POS source, to
 * the channel. One channel with a Cyrillic name gets two receipts one after
 * the other: desk1.txt, then desk2.txt (whose cancel event fires the
 * channel's monitor). Every text is UTF-8, on every system.
 *
 * The same source builds with GCC on Linux, with mingw-w64, and in
 * Microsoft's ABI (clang or MSVC) with no C runtime at all: it uses nothing
 * of the C library; HostPlatform.h is its system.
 *   sdk_host_c <folder with desk1.txt and desk2.txt>
 * Exit code 0 when both receipts reached the camera whole and every call
 * succeeded. */
#include "cashvigil_sdk_c.h"

#include "ConsoleCamera.h"
#include "HostPlatform.h"
#include "TextLine.h"

#include <stddef.h>
#include <stdint.h>

/* "Касса 1" and "АТОЛ2" in UTF-8, spelled out so that no compiler's source
 * character set matters. */
static const char kChannelName[] = "\xD0\x9A\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0 1";
static const char kAtol2[] = "\xD0\x90\xD0\xA2\xD0\x9E\xD0\x9B" "2";

/* Generous for a loaded machine and an emulated one: a receipt's lines come
 * every 200 ms after a batch delay of one second. */
static const unsigned long kReceiptMilliseconds = 60000UL;

/* Every call of the road goes through here: a failure is printed with the
 * library's reason and spoils the exit code, and the road goes on where it
 * can. */
static int g_failed = 0;

static int succeeded(cashvigil_status status, const char* call)
{
    TextLine line;
    if (status == CASHVIGIL_OK) {
        return 1;
    }
    text_line_clear(&line);
    text_line_add(&line, call);
    text_line_add(&line, " failed: ");
    text_line_add(&line, cashvigil_status_text(status));
    text_line_add(&line, ": ");
    text_line_add(&line, cashvigil_last_error());
    host_print("host    ", line.text);
    g_failed = 1;
    return 0;
}

static void say(const char* text)
{
    host_print("host    ", text);
}

static void CASHVIGIL_CALL on_log(void* user, cashvigil_log_level level, const char* component, const char* message,
                                  size_t length)
{
    static const char* const levels[] = {"error", "warning", "info"};
    TextLine line;
    (void)user;
    text_line_clear(&line);
    text_line_add(&line, (unsigned)level < 3 ? levels[level] : "?");
    text_line_add(&line, "  ");
    text_line_add(&line, component);
    text_line_add(&line, ": ");
    text_line_add_bytes(&line, message, length);
    host_print("library ", line.text);
}

static void CASHVIGIL_CALL on_notify(void* user, const char* text, size_t length, int32_t value)
{
    TextLine line;
    (void)user;
    text_line_clear(&line);
    text_line_add(&line, "notify(\"");
    text_line_add_bytes(&line, text, length);
    text_line_add(&line, "\", ");
    text_line_add_number(&line, value);
    text_line_add(&line, ")");
    host_print("listener", line.text);
}

static void make_path(TextLine* path, const char* folder, const char* file)
{
    text_line_clear(path);
    text_line_add(path, folder);
    text_line_add(path, "/");
    text_line_add(path, file);
}

/* The POS kinds as the library names them (UTF-8); finds `wanted` among them.
 * Its index in *found, or 0 when it is missing. */
static int list_pos_kinds(cashvigil_application* application, const char* wanted, size_t* found)
{
    size_t count = 0;
    size_t index;
    int present = 0;
    if (!succeeded(cashvigil_application_pos_kind_count(application, &count), "cashvigil_application_pos_kind_count")) {
        return 0;
    }
    say("cashvigil_application_pos_kind(): the POS kinds, UTF-8:");
    for (index = 0; index < count; ++index) {
        char name[64];
        size_t length = 0;
        TextLine line;
        if (!succeeded(cashvigil_application_pos_kind(application, index, name, sizeof name, &length),
                       "cashvigil_application_pos_kind")) {
            return 0;
        }
        text_line_clear(&line);
        text_line_add(&line, "    ");
        text_line_add_number(&line, (int64_t)index + 1);
        text_line_add(&line, ". ");
        text_line_add_bytes(&line, name, length);
        say(line.text);
        if (text_equal(name, length, wanted, text_size(wanted))) {
            *found = index;
            present = 1;
        }
    }
    return present;
}

/* Points the channel at a receipt and waits until the camera has `texts`
 * texts in all. */
static int replay(cashvigil_channel* channel, const TextLine* receipt, unsigned long texts)
{
    TextLine line;
    if (!succeeded(cashvigil_channel_set_source(channel, receipt->text, receipt->size),
                   "cashvigil_channel_set_source")) {
        return 0;
    }
    text_line_clear(&line);
    text_line_add(&line, "cashvigil_channel_set_source(\"");
    text_line_add(&line, receipt->text);
    text_line_add(&line, "\"): the engine is told one second after the last change");
    say(line.text);
    if (!host_events_wait(texts, kReceiptMilliseconds)) {
        say("the receipt did not reach the camera in time");
        g_failed = 1;
        return 0;
    }
    say("the whole receipt reached the camera");
    return 1;
}

static void drive(cashvigil_application* application, const TextLine* desk1, long lines1, const TextLine* desk2,
                  long lines2)
{
    static ConsoleCamera camera = {"camera  "};
    cashvigil_log_settings log;
    cashvigil_channel* channel = NULL;
    cashvigil_camera* subscription = NULL;
    cashvigil_listener* listener = NULL;
    size_t atol2 = 0;
    char name[64];
    size_t nameLength = 0;
    int connected = 0;
    int32_t state = 0;
    TextLine line;

    if (!list_pos_kinds(application, kAtol2, &atol2)) {
        say("no POS kind \"\xD0\x90\xD0\xA2\xD0\x9E\xD0\x9B" "2\"");
        g_failed = 1;
        return;
    }

    if (!succeeded(cashvigil_application_channel(application, kChannelName, text_size(kChannelName), &channel),
                   "cashvigil_application_channel") ||
        !succeeded(cashvigil_channel_name(channel, name, sizeof name, &nameLength), "cashvigil_channel_name")) {
        return;
    }
    text_line_clear(&line);
    text_line_add(&line, "cashvigil_application_channel(\"");
    text_line_add(&line, kChannelName);
    text_line_add(&line, "\"); its name comes back byte for byte: ");
    if (text_equal(name, nameLength, kChannelName, text_size(kChannelName))) {
        text_line_add(&line, "yes");
    } else {
        text_line_add(&line, "NO");
        g_failed = 1;
    }
    say(line.text);

    if (!succeeded(cashvigil_channel_subscribe(channel, &console_camera_callbacks, &camera, &subscription),
                   "cashvigil_channel_subscribe") ||
        !succeeded(cashvigil_application_add_listener(application, on_notify, NULL, &listener),
                   "cashvigil_application_add_listener")) {
        return;
    }
    say("subscribed the camera to the channel; added a listener");

    log.db_server = "db.example";
    log.db_server_length = text_size(log.db_server);
    log.db_name = "cashvigil";
    log.db_name_length = text_size(log.db_name);
    log.db_user = "vidarra";
    log.db_user_length = text_size(log.db_user);
    log.db_password = "secret";
    log.db_password_length = text_size(log.db_password);
    log.db_port = 5432;
    log.log_option = 0x10005; /* the engine sees the low 16 bits: 5 */
    if (succeeded(cashvigil_application_set_log_settings(application, &log), "cashvigil_application_set_log_settings")) {
        say("cashvigil_application_set_log_settings(db.example:5432/cashvigil)");
    }

    {
        char kind[64];
        size_t kindLength = 0;
        if (succeeded(cashvigil_application_pos_kind(application, atol2, kind, sizeof kind, &kindLength),
                      "cashvigil_application_pos_kind") &&
            succeeded(cashvigil_channel_set_kind(channel, kind, kindLength), "cashvigil_channel_set_kind") &&
            succeeded(cashvigil_channel_set_enabled(channel, 1), "cashvigil_channel_set_enabled")) {
            text_line_clear(&line);
            text_line_add(&line, "cashvigil_channel_set_kind(\"");
            text_line_add_bytes(&line, kind, kindLength);
            text_line_add(&line, "\"), cashvigil_channel_set_enabled(1)");
            say(line.text);
        }
    }

    /* The second receipt replaces the first as the channel's source once the
     * first has arrived whole. */
    if (replay(channel, desk1, (unsigned long)lines1)) {
        replay(channel, desk2, (unsigned long)(lines1 + lines2));
    }

    if (succeeded(cashvigil_application_is_db_connected(application, &connected),
                  "cashvigil_application_is_db_connected") &&
        succeeded(cashvigil_application_state(application, &state), "cashvigil_application_state")) {
        text_line_clear(&line);
        text_line_add(&line, "cashvigil_application_is_db_connected(): ");
        text_line_add(&line, connected ? "yes" : "no");
        text_line_add(&line, "; cashvigil_application_state(): ");
        text_line_add_number(&line, state);
        say(line.text);
    }

    if (succeeded(cashvigil_camera_unsubscribe(subscription), "cashvigil_camera_unsubscribe") &&
        succeeded(cashvigil_listener_remove(listener), "cashvigil_listener_remove")) {
        say("unsubscribed the camera, removed the listener");
    }
}

int host_main(int argc, char** argv)
{
    const char* const folder = argc > 1 ? argv[1] : "receipts";
    cashvigil_application* application = NULL;
    TextLine desk1;
    TextLine desk2;
    TextLine line;
    long lines1;
    long lines2;

    make_path(&desk1, folder, "desk1.txt");
    make_path(&desk2, folder, "desk2.txt");
    lines1 = host_count_lines(desk1.text);
    lines2 = host_count_lines(desk2.text);
    if (lines1 <= 0 || lines2 <= 0) {
        text_line_clear(&line);
        text_line_add(&line, "no receipts in ");
        text_line_add(&line, folder);
        say(line.text);
        return 1;
    }

    succeeded(cashvigil_set_log_callback(on_log, NULL), "cashvigil_set_log_callback");
    text_line_clear(&line);
    text_line_add(&line, "cashvigil_sdk_version(): ");
    text_line_add(&line, cashvigil_sdk_version());
    say(line.text);

    if (!succeeded(cashvigil_application_create(&application), "cashvigil_application_create")) {
        return 1;
    }
    say("cashvigil_application_create(): notifier (worker thread), storage, engine");

    drive(application, &desk1, lines1, &desk2, lines2);

    say("cashvigil_application_destroy(): channels, engine shut-down, notifier, storage");
    succeeded(cashvigil_application_destroy(application), "cashvigil_application_destroy");
    succeeded(cashvigil_set_log_callback(NULL, NULL), "cashvigil_set_log_callback");
    say(g_failed ? "done, with failures" : "done");
    /* (A host that is ending anyway may call cashvigil_terminate_process()
     * instead: it ends the process at once with exit code 0.) */
    return g_failed ? 1 : 0;
}
