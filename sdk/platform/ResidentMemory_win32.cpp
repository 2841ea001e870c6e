#include "ResidentMemory.h"

// The K32 form of the call, which kernel32 itself exports: no psapi library.
#ifndef PSAPI_VERSION
#  define PSAPI_VERSION 2
#endif
#include <windows.h>
#include <psapi.h>

namespace sdkplatform {

std::size_t ResidentBytes() noexcept
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        return 0;
    }
    return static_cast<std::size_t>(counters.WorkingSetSize);
}

}  // namespace sdkplatform
