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
