#include "ProcessTermination.h"

#include <unistd.h>

namespace sdkplatform {

void TerminateCurrentProcess(int exitCode) noexcept
{
    // _exit, unlike exit, runs neither atexit handlers nor static destructors
    // and does not flush stdio buffers.
    ::_exit(exitCode);
}

}  // namespace sdkplatform
