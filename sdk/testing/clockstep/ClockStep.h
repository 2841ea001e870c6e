// What a test program may ask of the clock-step shim (libcashvigil_clockstep,
// loaded with LD_PRELOAD). A test finds these functions with
// dlsym(RTLD_DEFAULT, ...): without the shim they are absent.
#ifndef CASHVIGIL_CLOCKSTEP_H
#define CASHVIGIL_CLOCKSTEP_H

#ifdef __cplusplus
extern "C" {
#endif

// Sets this process's time of day forward (positive) or back (negative) by
// `nanoseconds`, at once, as a time service or a user setting the clock
// would. Timed waits on time-of-day condition variables under way move
// with it.
void cashvigil_clockstep_step(long long nanoseconds);

// How many times a timed wait ran on a condition variable of the time of day
// (pthread_cond_timedwait on one made without CLOCK_MONOTONIC,
// pthread_cond_clockwait with CLOCK_REALTIME) since the process started.
unsigned long long cashvigil_clockstep_timeofday_waits(void);

#ifdef __cplusplus
}
#endif

#endif  // CASHVIGIL_CLOCKSTEP_H
