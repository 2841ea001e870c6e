#include "ProcessTermination.h"

#include <windows.h>

#include <cstdlib>

namespace sdkplatform {

void TerminateCurrentProcess(int exitCode) noexcept
{
    // Terminating the current process does not return when it succeeds, and
    // unlike ExitProcess it notifies no DLL and runs no exit-time clean-up.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(exitCode));
    // Only reached if the system refused; end without clean-up all the same.
    std::_Exit(exitCode);
}

}  // namespace sdkplatform
