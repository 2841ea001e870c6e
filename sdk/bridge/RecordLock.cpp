#include "RecordLock.h"

namespace {

// Some microseconds of attempts: many times a record copy's hold.
constexpr int kAttemptsBeforeSleeping = 1000;

}  // namespace

int RecordLock::acquire()
{
    for (int attempt = 0; attempt < kAttemptsBeforeSleeping; ++attempt) {
        if (m_mutex.tryacquire() == 0) {
            return 0;
        }
    }
    return m_mutex.acquire();
}
