/* The C sample host on Linux: the C library and POSIX threads. */
#define _POSIX_C_SOURCE 200809L

#include "HostPlatform.h"
#include "TextLine.h"

#include <pthread.h>
#include <stdio.h>
#include <time.h>

/* Guards g_events and also keeps lines printed by different threads from mixing. */
static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
/* Needs a clock attribute, so make_condition sets it up at run time; main does that before
   host_main can wait or raise. */
static pthread_cond_t g_raised;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;
static unsigned long g_events = 0;

/* Waits are measured on the monotonic clock: a step of the wall clock does
 * not shorten or stretch them. */
static void make_condition(void)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&g_raised, &attributes);
    pthread_condattr_destroy(&attributes);
}

int main(int argc, char** argv)
{
    pthread_once(&g_once, make_condition);
    return host_main(argc, argv);
}

void host_print(const char* who, const char* text)
{
    struct timespec now;
    struct tm local;
    TextLine line;
    clock_gettime(CLOCK_REALTIME, &now);
    localtime_r(&now.tv_sec, &local);
    text_line_clear(&line);
    text_line_add_time_of_day(&line, (unsigned)local.tm_hour, (unsigned)local.tm_min, (unsigned)local.tm_sec,
                              (unsigned)(now.tv_nsec / 1000000L));
    text_line_add(&line, "  ");
    text_line_add(&line, who);
    text_line_add(&line, "  ");
    text_line_add(&line, text);
    text_line_add(&line, "\n");
    pthread_mutex_lock(&g_mutex);
    /* Flushed under the lock, so a line shows at once even when standard output is a pipe. */
    fwrite(line.text, 1, line.size, stdout);
    fflush(stdout);
    pthread_mutex_unlock(&g_mutex);
}

void host_events_raise(void)
{
    pthread_mutex_lock(&g_mutex);
    ++g_events;
    /* Wakes every waiter, as each may wait for a different count. */
    pthread_cond_broadcast(&g_raised);
    pthread_mutex_unlock(&g_mutex);
}

int host_events_wait(unsigned long count, unsigned long milliseconds)
{
    struct timespec deadline;
    int reached;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += (time_t)(milliseconds / 1000UL);
    deadline.tv_nsec += (long)(milliseconds % 1000UL) * 1000000L;
    /* pthread_cond_timedwait rejects nanoseconds of a full second or more. With 700000000 on the
       clock, 1500 ms gives 1200000000, carried to one more second and 200000000. Both parts are
       under a second, so one carry is enough. */
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&g_mutex);
    /* The count is tested under the mutex before each sleep: events raised earlier are not missed,
       and a spurious wake-up just sleeps again until the same deadline. */
    while (g_events < count && pthread_cond_timedwait(&g_raised, &g_mutex, &deadline) == 0) {
    }
    /* Read again, so an event that arrives right at the timeout still counts. */
    reached = g_events >= count;
    pthread_mutex_unlock(&g_mutex);
    return reached;
}

long host_count_lines(const char* path)
{
    FILE* const file = fopen(path, "rb");
    long lines = 0;
    /* Starts as a line end so that an empty file gives 0; "a\nb" gives 1 + 1 = 2. */
    int last = '\n';
    int c;
    if (file == NULL) {
        return -1;
    }
    while ((c = fgetc(file)) != EOF) {
        if (c == '\n') {
            ++lines;
        }
        last = c;
    }
    fclose(file);
    return last == '\n' ? lines : lines + 1;
}
