// The clock-step shim (clockstep/), as a test program sees it when the shim
// is preloaded into it: it sets the process's time of day and counts the
// timed waits that ran on the time of day. Without the shim (a plain run,
// Windows) there is none.
#ifndef CASHVIGIL_SDK_TESTING_PRELOADED_CLOCK_STEP_H
#define CASHVIGIL_SDK_TESTING_PRELOADED_CLOCK_STEP_H

#include <chrono>
#include <memory>

namespace sdktesting {

class PreloadedClockStep {
public:
    // The shim loaded into this process, or null.
    static std::unique_ptr<PreloadedClockStep> Find();

    // Sets the process's time of day forward (positive) or back, at once.
    void Step(std::chrono::seconds by) const;
    // Timed waits on the time of day since the process started.
    unsigned long long TimeOfDayWaits() const;

private:
    using StepFunction = void (*)(long long);
    using CountFunction = unsigned long long (*)();

    PreloadedClockStep(StepFunction step, CountFunction count) : m_step(step), m_count(count) {}

    StepFunction m_step;
    CountFunction m_count;
};

}  // namespace sdktesting

#endif  // CASHVIGIL_SDK_TESTING_PRELOADED_CLOCK_STEP_H
