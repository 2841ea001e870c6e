/* The C face used from C99 over the real library and the stand-in engine:
 * compiled as C, it proves the header is C. The road of a host: the POS
 * kinds, a channel with a Cyrillic name, its settings, a camera that gets the
 * two lines of a receipt (the stand-in replays the source file), the
 * database question before and after the log settings, handles that are
 * gone, text that is not UTF-8.
 *   cashvigil_c99_test <folder for a receipt file> */
#include "cashvigil_sdk_c.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int failures = 0;

/* A failed check is printed and counted, and the run goes on; main turns the count into exit code
   1. The condition is evaluated once, so it may be a call with effects, and the last error is read
   after it. */
#define CHECK(condition)                                                                              \
    do {                                                                                              \
        if (!(condition)) {                                                                           \
            fprintf(stderr, "%s:%d: failed: %s (last error: %s)\n", __FILE__, __LINE__, #condition, \
                    cashvigil_last_error());                                                          \
            ++failures;                                                                               \
        }                                                                                             \
    } while (0)

/* "Касса 1", "АТОЛ2", "ТЭНДО-POS", "Чек 1", "Итог 10,00" in UTF-8. */
#define CHANNEL_NAME "\xD0\x9A\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0 1"
/* The literal is split because a hex escape takes in every hex digit that follows: "\x9B2" would
   be one escape, too large for a char. TENDO_POS needs no split, as '-' is not a hex digit. */
#define ATOL2 "\xD0\x90\xD0\xA2\xD0\x9E\xD0\x9B" "2"
#define TENDO_POS "\xD0\xA2\xD0\xAD\xD0\x9D\xD0\x94\xD0\x9E-POS"
#define LINE_1 "\xD0\xA7\xD0\xB5\xD0\xBA 1"
#define LINE_2 "\xD0\x98\xD1\x82\xD0\xBE\xD0\xB3 10,00"

/* Shared by main and the engine's threads: lock guards texts, last and last_time, and changed is
   signalled after each text. */
struct camera {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int texts;
    char last[64];
    int64_t last_time;
};

static void on_text(void* user, int64_t time, const char* text, size_t length)
{
    struct camera* camera = (struct camera*)user;
    pthread_mutex_lock(&camera->lock);
    /* Up to 63 bytes fit with the terminator in last[64]. A longer text, or one without a null
       after it, is counted but not stored, so the comparison of last in main can catch it. */
    if (length < sizeof camera->last && text[length] == '\0') {
        memcpy(camera->last, text, length + 1);
    }
    camera->last_time = time;
    ++camera->texts;
    pthread_cond_broadcast(&camera->changed);
    pthread_mutex_unlock(&camera->lock);
}
/* The empty functions are needed: a table with a null entry is refused at subscription. */
static void on_code(void* user, int32_t code) { (void)user; (void)code; }
static void on_reset(void* user) { (void)user; }
static void on_monitor_trigger(void* user) { (void)user; }
static void on_monitor_time(void* user, int64_t time) { (void)user; (void)time; }

/* Waits until the camera has `count` texts; 0 when 30 seconds pass first. */
static int wait_for_texts(struct camera* camera, int count)
{
    struct timespec deadline;
    int reached;
    /* pthread_cond_timedwait takes an absolute time, by CLOCK_REALTIME for a condition variable
       with default attributes. The 30 seconds thus cover the whole wait, however often the loop
       wakes. */
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 30;
    pthread_mutex_lock(&camera->lock);
    while (camera->texts < count) {
        if (pthread_cond_timedwait(&camera->changed, &camera->lock, &deadline) != 0) {
            break;
        }
    }
    /* Compared again after the loop, so a text that arrives just at the deadline still passes. */
    reached = camera->texts >= count;
    pthread_mutex_unlock(&camera->lock);
    return reached;
}

int main(int argc, char** argv)
{
    /* Positional, so the order must be that of the struct; on_reset and on_monitor_trigger have
       the same type, and the compiler would not notice them swapped. */
    static const cashvigil_camera_callbacks callbacks = {on_text, on_code, on_reset, on_monitor_trigger,
                                                         on_monitor_time};
    struct camera camera;
    cashvigil_application* app = NULL;
    cashvigil_channel* channel = NULL;
    cashvigil_channel* same = NULL;
    cashvigil_camera* subscription = NULL;
    char version[32];
    char buffer[64];
    char receipt[4096];
    size_t count = 0;
    size_t length = 0;
    int connected = -1;
    cashvigil_log_settings settings;
    FILE* file;

    /* Leaves room for the file name: a folder of 4064 characters plus the 16 of "/c99-receipt.txt"
       and the null makes 4081 of 4096. */
    if (argc != 2 || strlen(argv[1]) > sizeof receipt - 32) {
        fprintf(stderr, "usage: cashvigil_c99_test <folder>\n");
        return 2;
    }
    sprintf(receipt, "%s/c99-receipt.txt", argv[1]);
    file = fopen(receipt, "w");
    if (file == NULL || fputs(LINE_1 "\n" LINE_2 "\n", file) < 0 || fclose(file) != 0) {
        fprintf(stderr, "cannot write %s\n", receipt);
        return 2;
    }
    memset(&camera, 0, sizeof camera);
    pthread_mutex_init(&camera.lock, NULL);
    pthread_cond_init(&camera.changed, NULL);

    sprintf(version, "%d.%d.%d", CASHVIGIL_SDK_VERSION_MAJOR, CASHVIGIL_SDK_VERSION_MINOR,
            CASHVIGIL_SDK_VERSION_PATCH);
    CHECK(strcmp(cashvigil_sdk_version(), version) == 0);

    CHECK(cashvigil_application_create(&app) == CASHVIGIL_OK);
    CHECK(cashvigil_application_pos_kind_count(app, &count) == CASHVIGIL_OK && count == 10);
    CHECK(cashvigil_application_pos_kind(app, 9, buffer, sizeof buffer, &length) == CASHVIGIL_OK);
    CHECK(length == strlen(TENDO_POS) && strcmp(buffer, TENDO_POS) == 0);

    CHECK(cashvigil_application_channel(app, CHANNEL_NAME, strlen(CHANNEL_NAME), &channel) == CASHVIGIL_OK);
    CHECK(cashvigil_application_channel(app, CHANNEL_NAME, strlen(CHANNEL_NAME), &same) == CASHVIGIL_OK);
    CHECK(same == channel);
    CHECK(cashvigil_channel_name(channel, buffer, sizeof buffer, &length) == CASHVIGIL_OK);
    CHECK(strcmp(buffer, CHANNEL_NAME) == 0);
    /* The camera comes before the source and the enabling, so the replay cannot start without it
       and lose a line. */
    CHECK(cashvigil_channel_subscribe(channel, &callbacks, &camera, &subscription) == CASHVIGIL_OK);
    CHECK(cashvigil_channel_set_kind(channel, ATOL2, strlen(ATOL2)) == CASHVIGIL_OK);
    CHECK(cashvigil_channel_set_source(channel, receipt, strlen(receipt)) == CASHVIGIL_OK);
    CHECK(cashvigil_channel_set_enabled(channel, 1) == CASHVIGIL_OK);
    CHECK(cashvigil_application_is_db_connected(app, &connected) == CASHVIGIL_OK && connected == 0);
    memset(&settings, 0, sizeof settings);
    settings.db_server = "db.local";
    settings.db_server_length = strlen(settings.db_server);
    CHECK(cashvigil_application_set_log_settings(app, &settings) == CASHVIGIL_OK);
    CHECK(cashvigil_application_is_db_connected(app, &connected) == CASHVIGIL_OK && connected == 1);

    CHECK(wait_for_texts(&camera, 2));
    /* The engine's threads may still call on_text, so the fields are read under the lock. */
    pthread_mutex_lock(&camera.lock);
    CHECK(strcmp(camera.last, LINE_2) == 0);
    CHECK(camera.last_time % 1000 == 0);
    pthread_mutex_unlock(&camera.lock);

    /* Not UTF-8: refused, with a reason. */
    CHECK(cashvigil_channel_set_source(channel, "\xC3\x28", 2) == CASHVIGIL_INVALID_UTF8);
    /* The reason kept from the refused call: C3 opens a two-byte sequence, and 28 is not a
       continuation byte (80 to BF). */
    CHECK(strstr(cashvigil_last_error(), "UTF-8") != NULL);

    CHECK(cashvigil_camera_unsubscribe(subscription) == CASHVIGIL_OK);
    CHECK(cashvigil_application_destroy(app) == CASHVIGIL_OK);
    /* Destroying the application took the channel's handle with it, and its own, so both calls are
       refused instead of reaching freed objects. */
    CHECK(cashvigil_channel_set_enabled(channel, 0) == CASHVIGIL_BAD_HANDLE);
    CHECK(cashvigil_application_destroy(app) == CASHVIGIL_BAD_HANDLE);

    remove(receipt);
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("C face from C99: OK\n");
    return 0;
}
