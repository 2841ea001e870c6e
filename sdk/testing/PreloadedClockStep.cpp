#include "PreloadedClockStep.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace sdktesting {

std::unique_ptr<PreloadedClockStep> PreloadedClockStep::Find()
{
#if defined(_WIN32)
    return nullptr;  // no LD_PRELOAD there
#else
    void* const step = dlsym(RTLD_DEFAULT, "cashvigil_clockstep_step");
    void* const count = dlsym(RTLD_DEFAULT, "cashvigil_clockstep_timeofday_waits");
    if (step == nullptr || count == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<PreloadedClockStep>(
        new PreloadedClockStep(reinterpret_cast<StepFunction>(step), reinterpret_cast<CountFunction>(count)));
#endif
}

void PreloadedClockStep::Step(const std::chrono::seconds by) const
{
    m_step(static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(by).count()));
}

unsigned long long PreloadedClockStep::TimeOfDayWaits() const
{
    return m_count();
}

}  // namespace sdktesting
