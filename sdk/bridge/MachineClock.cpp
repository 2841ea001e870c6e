#include "MachineClock.h"

#include <ace/OS_NS_sys_time.h>

MachineClock::~MachineClock() = default;

const MachineClock& MachineClock::System()
{
    static const MachineClock clock;
    return clock;
}

ACE_Time_Value MachineClock::TimeOfDay() const
{
    return ACE_OS::gettimeofday();
}

MachineClock::Monotonic MachineClock::MonotonicNow() const
{
    return ACE_Monotonic_Time_Policy()();
}
