// A preloaded shim (LD_PRELOAD) that sets the time of day of one process
// back or forward, as a time service or a user does on a real machine, and
// catches every timed wait that runs on the time of day.
//
// The process's time of day is the machine's plus an offset: clock_gettime
// (CLOCK_REALTIME and its coarse twin), gettimeofday and time add it. A timed
// wait on a condition variable of the time of day ends, as in the kernel,
// when that stepped time reaches its deadline, so a step made while a thread
// waits moves the wait's end exactly as it does on a user's machine. Waits on
// CLOCK_MONOTONIC condition variables pass through untouched.
//
// Environment:
//   CASHVIGIL_CLOCKSTEP_SCHEDULE  steps "ms:s[,ms:s...]": at ms milliseconds
//                                 after the process started, step by s seconds
//                                 (negative: back)
//   CASHVIGIL_CLOCKSTEP_STRICT=1  every time-of-day wait is a fault: the first
//                                 one prints its stack, and the process exits
//                                 with 1 (whatever it meant to return) when
//                                 there was any
// A test steps the clock itself through ClockStep.h.
#include "ClockStep.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ClockGettime = int (*)(clockid_t, struct timespec*);
using Gettimeofday = int (*)(struct timeval*, void*);
using CondTimedwait = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using CondClockwait = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);

constexpr long long kNanosPerSecond = 1000000000LL;
// A wait on the time of day is cut into slices this long, so that a step
// made meanwhile is seen within one slice (the real wait runs on the
// machine's clock, which nobody steps).
constexpr long long kSliceNanos = 20000000LL;
constexpr int kMaxScheduled = 16;

struct ScheduledStep {
    long long atNanos;  // since the process started, monotonic
    long long byNanos;
};

ScheduledStep g_schedule[kMaxScheduled];
int g_scheduled = 0;
long long g_startNanos = 0;
bool g_strict = false;
std::atomic<long long> g_manualOffset{0};
std::atomic<unsigned long long> g_timeOfDayWaits{0};
std::atomic<bool> g_reported{false};

// The versions a program built today binds to; the unversioned lookup could
// give glibc's older pthread_cond_timedwait, of another structure layout.
template <typename Function>
Function Next(const char* name, const char* version)
{
    void* found = version != nullptr ? dlvsym(RTLD_NEXT, name, version) : nullptr;
    if (found == nullptr) {
        found = dlsym(RTLD_NEXT, name);
    }
    if (found == nullptr) {
        static const char kMessage[] = "clockstep: a C library function is missing\n";
        (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        _exit(125);
    }
    return reinterpret_cast<Function>(found);
}

ClockGettime RealClockGettime()
{
    static const ClockGettime real = Next<ClockGettime>("clock_gettime", nullptr);
    return real;
}

long long Nanos(const struct timespec& time)
{
    return static_cast<long long>(time.tv_sec) * kNanosPerSecond + time.tv_nsec;
}

struct timespec Timespec(long long nanos)
{
    struct timespec time {};
    time.tv_sec = static_cast<time_t>(nanos / kNanosPerSecond);
    time.tv_nsec = static_cast<long>(nanos % kNanosPerSecond);
    if (time.tv_nsec < 0) {
        time.tv_nsec += kNanosPerSecond;
        --time.tv_sec;
    }
    return time;
}

long long MachineNanos(clockid_t clock)
{
    struct timespec now {};
    RealClockGettime()(clock, &now);
    return Nanos(now);
}

// How far this process's time of day is from the machine's now.
long long Offset()
{
    long long offset = g_manualOffset.load();
    if (g_scheduled > 0) {
        const long long elapsed = MachineNanos(CLOCK_MONOTONIC) - g_startNanos;
        for (int i = 0; i < g_scheduled; ++i) {
            if (elapsed >= g_schedule[i].atNanos) {
                offset += g_schedule[i].byNanos;
            }
        }
    }
    return offset;
}

bool IsTimeOfDay(clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

// glibc keeps a condition variable's clock in bit 1 of __wrefs (set: the
// monotonic clock, from pthread_condattr_setclock).
bool RunsOnTimeOfDay(const pthread_cond_t* condition)
{
    return (condition->__data.__wrefs & 2U) == 0;
}

void NoteTimeOfDayWait()
{
    g_timeOfDayWaits.fetch_add(1);
    if (g_strict && !g_reported.exchange(true)) {
        static const char kMessage[] = "clockstep: a timed wait runs on the time of day; it was called from:\n";
        (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        void* frames[32];
        backtrace_symbols_fd(frames, backtrace(frames, 32), STDERR_FILENO);
    }
}

// One slice of a wait until `deadline` of this process's time of day; a
// slice that ends before the deadline returns 0, a spurious wake-up, which
// every caller of a condition variable is ready for.
template <typename Wait>
int WaitOnTimeOfDay(const struct timespec* deadline, Wait wait)
{
    NoteTimeOfDayWait();
    const long long machineNow = MachineNanos(CLOCK_REALTIME);
    const long long remaining = Nanos(*deadline) - (machineNow + Offset());
    if (remaining <= 0) {
        return ETIMEDOUT;
    }
    const bool last = remaining <= kSliceNanos;
    const struct timespec sliceEnd = Timespec(machineNow + (last ? remaining : kSliceNanos));
    const int result = wait(&sliceEnd);
    return result == ETIMEDOUT && !last ? 0 : result;
}

void ReportAtExit()
{
    const unsigned long long waits = g_timeOfDayWaits.load();
    if (g_strict && waits > 0) {
        std::fprintf(stderr, "clockstep: %llu timed waits ran on the time of day\n", waits);
        std::fflush(nullptr);
        _exit(1);
    }
}

__attribute__((constructor)) void Start()
{
    g_startNanos = MachineNanos(CLOCK_MONOTONIC);
    const char* strict = std::getenv("CASHVIGIL_CLOCKSTEP_STRICT");
    g_strict = strict != nullptr && std::strcmp(strict, "1") == 0;
    const char* schedule = std::getenv("CASHVIGIL_CLOCKSTEP_SCHEDULE");
    while (schedule != nullptr && *schedule != '\0' && g_scheduled < kMaxScheduled) {
        char* end = nullptr;
        const long long atMs = std::strtoll(schedule, &end, 10);
        if (end == schedule || *end != ':') {
            break;
        }
        const char* seconds = end + 1;
        const long long bySeconds = std::strtoll(seconds, &end, 10);
        if (end == seconds) {
            break;
        }
        g_schedule[g_scheduled++] = ScheduledStep{atMs * 1000000LL, bySeconds * kNanosPerSecond};
        schedule = *end == ',' ? end + 1 : end;
    }
    std::atexit(ReportAtExit);
}

}  // namespace

extern "C" {

void cashvigil_clockstep_step(long long nanoseconds)
{
    g_manualOffset.fetch_add(nanoseconds);
}

unsigned long long cashvigil_clockstep_timeofday_waits(void)
{
    return g_timeOfDayWaits.load();
}

int clock_gettime(clockid_t clock, struct timespec* time) __THROW
{
    const int result = RealClockGettime()(clock, time);
    if (result == 0 && IsTimeOfDay(clock)) {
        *time = Timespec(Nanos(*time) + Offset());
    }
    return result;
}

int gettimeofday(struct timeval* __restrict time, void* __restrict zone) __THROW
{
    static const Gettimeofday real = Next<Gettimeofday>("gettimeofday", nullptr);
    const int result = real(time, zone);
    if (result == 0) {
        const long long micros = static_cast<long long>(time->tv_sec) * 1000000LL + time->tv_usec + Offset() / 1000;
        time->tv_sec = static_cast<time_t>(micros / 1000000LL);
        time->tv_usec = static_cast<suseconds_t>(micros % 1000000LL);
        if (time->tv_usec < 0) {
            time->tv_usec += 1000000;
            --time->tv_sec;
        }
    }
    return result;
}

time_t time(time_t* result) __THROW
{
    const time_t now = static_cast<time_t>((MachineNanos(CLOCK_REALTIME) + Offset()) / kNanosPerSecond);
    if (result != nullptr) {
        *result = now;
    }
    return now;
}

int pthread_cond_timedwait(pthread_cond_t* __restrict condition, pthread_mutex_t* __restrict mutex,
                           const struct timespec* __restrict deadline)
{
    static const CondTimedwait real = Next<CondTimedwait>("pthread_cond_timedwait", "GLIBC_2.3.2");
    if (!RunsOnTimeOfDay(condition)) {
        return real(condition, mutex, deadline);
    }
    return WaitOnTimeOfDay(deadline,
                           [&](const struct timespec* sliceEnd) { return real(condition, mutex, sliceEnd); });
}

int pthread_cond_clockwait(pthread_cond_t* __restrict condition, pthread_mutex_t* __restrict mutex, clockid_t clock,
                           const struct timespec* __restrict deadline)
{
    static const CondClockwait real = Next<CondClockwait>("pthread_cond_clockwait", "GLIBC_2.30");
    if (!IsTimeOfDay(clock)) {
        return real(condition, mutex, clock, deadline);
    }
    return WaitOnTimeOfDay(deadline, [&](const struct timespec* sliceEnd) {
        return real(condition, mutex, CLOCK_REALTIME, sliceEnd);
    });
}

}  // extern "C"
