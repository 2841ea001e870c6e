/*
 * Turns the camera callbacks into printed lines. A callback builds its text in a TextLine on its
 * own stack, or uses a fixed text, and print() hands it to host_print under the name found through
 * the user pointer. The table itself holds no state. Only on_text also raises an event, so codes,
 * resets and monitor calls do not count towards host_events_wait.
 */
#include "ConsoleCamera.h"

#include "HostPlatform.h"
#include "TextLine.h"

static void print(void* user, const char* what)
{
    host_print(((const ConsoleCamera*)user)->name, what);
}

static void CASHVIGIL_CALL on_text(void* user, int64_t time, const char* text, size_t length)
{
    TextLine line;
    text_line_clear(&line);
    text_line_add(&line, "on_text  time ");
    text_line_add_number(&line, time);
    text_line_add(&line, "  \"");
    text_line_add_bytes(&line, text, length);
    text_line_add(&line, "\"");
    print(user, line.text);
    /* Raised after the print, so the text is already written when the waiting thread wakes. */
    host_events_raise();
}

static void CASHVIGIL_CALL on_code(void* user, int32_t code)
{
    TextLine line;
    text_line_clear(&line);
    text_line_add(&line, "on_code  ");
    text_line_add_number(&line, code);
    print(user, line.text);
}

static void CASHVIGIL_CALL on_reset(void* user)
{
    print(user, "on_reset");
}

static void CASHVIGIL_CALL on_monitor_trigger(void* user)
{
    print(user, "on_monitor_trigger  (the monitor fired: a cancel event)");
}

static void CASHVIGIL_CALL on_monitor_time(void* user, int64_t time)
{
    TextLine line;
    text_line_clear(&line);
    text_line_add(&line, "on_monitor_time  ");
    text_line_add_number(&line, time);
    print(user, line.text);
}

const cashvigil_camera_callbacks console_camera_callbacks = {on_text, on_code, on_reset, on_monitor_trigger,
                                                             on_monitor_time};
