#include "RecordLock.h"

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <intrin.h>
#endif

namespace {

// Several times the lock's longest hold, and no more.
constexpr int kAttemptsBeforeSleeping = 40;

// Tells the processor that this is a wait loop (x86's PAUSE): the attempts
// then take less from the holder running on the other core.
inline void relax()
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    __builtin_ia32_pause();
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
    _mm_pause();
#endif
}

}  // namespace

int RecordLock::acquire()
{
    for (int attempt = 0; attempt < kAttemptsBeforeSleeping; ++attempt) {
        if (m_mutex.tryacquire() == 0) {
            return 0;
        }
        relax();
    }
    return m_mutex.acquire();
}
