#include "ResidentMemory.h"

#include <unistd.h>

#include <fstream>

namespace sdkplatform {

std::size_t ResidentBytes() noexcept
{
    // Linux: the second field is the resident size in pages. Elsewhere the
    // file is missing and the answer is 0.
    std::ifstream statm("/proc/self/statm");
    std::size_t sizePages = 0;
    std::size_t residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) {
        return 0;
    }
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    return pageBytes > 0 ? residentPages * static_cast<std::size_t>(pageBytes) : 0;
}

}  // namespace sdkplatform
