// How much memory the process holds resident, for the soak test's figures.
// Not part of the library: only the tests link it. One implementation file
// per OS (ResidentMemory_posix.cpp, ResidentMemory_win32.cpp).
#ifndef CASHVIGIL_SDK_PLATFORM_RESIDENT_MEMORY_H
#define CASHVIGIL_SDK_PLATFORM_RESIDENT_MEMORY_H

#include <cstddef>

namespace sdkplatform {

// Bytes of the calling process's memory resident now (its working set), or 0
// where the system does not say. Any thread.
// POSIX: /proc/self/statm (Linux). Windows: GetProcessMemoryInfo.
std::size_t ResidentBytes() noexcept;

}  // namespace sdkplatform

#endif  // CASHVIGIL_SDK_PLATFORM_RESIDENT_MEMORY_H
