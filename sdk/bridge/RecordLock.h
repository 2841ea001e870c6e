// The configuration storage's record lock: a mutex that a thread first tries
// for a moment before it sleeps on it.
#ifndef CASHVIGIL_RECORD_LOCK_H
#define CASHVIGIL_RECORD_LOCK_H

#include <ace/Thread_Mutex.h>

// The lock is held only to take or swap a record's pointer and look its
// identifier up (a few hundred nanoseconds beside 1,000 channels; records are
// copied outside it), far shorter than the time a sleeping thread takes to be
// woken. An engine that reads records in a loop takes it very often, so a
// host thread that slept on it whenever it found it held would wait tens of
// microseconds for a lock that was free again after a fraction of one.
// acquire() therefore tries a few dozen times (about a microsecond with a
// PAUSE of 20 ns between the attempts, a few microseconds where a PAUSE takes
// longer: several holds, not the tens of microseconds of a longer spin that
// doubled the tail with host and engine on one core) and only then blocks.
//
// Meets ACE_Guard's needs (acquire, tryacquire, release; 0 on success).
class RecordLock {
public:
    RecordLock() = default;
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    int acquire();
    int tryacquire() { return m_mutex.tryacquire(); }
    int release() { return m_mutex.release(); }

private:
    ACE_Thread_Mutex m_mutex;
};

#endif  // CASHVIGIL_RECORD_LOCK_H
