// The machine's two clocks, as the notifier reads them.
#ifndef CASHVIGIL_MACHINE_CLOCK_H
#define CASHVIGIL_MACHINE_CLOCK_H

#include <ace/Monotonic_Time_Policy.h>
#include <ace/Time_Value.h>
#include <ace/Time_Value_T.h>

// The time of day jumps whenever the clock is set (a time service, a user
// mending the clock, daylight-saving handling in some hosts), so no delay or
// deadline may run on it; the monotonic clock only moves forward, and the
// notifier's waits run on it. Tests derive a clock whose time of day they
// step; the monotonic reading is always the machine's, since the waits in
// ACE's conditions use that clock itself.
// Every timed wait of the notifier is on a condition variable made with the
// monotonic clock (ACE_Condition_Attributes_T<ACE_Monotonic_Time_Policy>, in
// its request queue and its answer cell). ACE makes one only where its
// configuration says the system can; elsewhere the condition would wait on
// the time of day, and each setting of the clock would move the deadline of
// a wait under way by as much. Such a system gets no build.
#if !defined(ACE_HAS_MONOTONIC_CONDITIONS)
#  error "ACE makes no monotonic condition variables here: the notifier's waits would move with the clock"
#endif

class MachineClock {
public:
    using Monotonic = ACE_Time_Value_T<ACE_Monotonic_Time_Policy>;

    MachineClock() = default;
    virtual ~MachineClock();
    MachineClock(const MachineClock&) = delete;
    MachineClock& operator=(const MachineClock&) = delete;

    // The one clock of the machine, for everything but tests.
    static const MachineClock& System();

    virtual ACE_Time_Value TimeOfDay() const;
    Monotonic MonotonicNow() const;
};

#endif  // CASHVIGIL_MACHINE_CLOCK_H
