// The host cameras of one manipulator, in subscription order, each at most
// once, with the lock that guards them. Not owned: the host owns its cameras.
#ifndef CASHVIGIL_SDK_CAMERA_LIST_H
#define CASHVIGIL_SDK_CAMERA_LIST_H

#include "cashvigil_sdk.h"

#include <ace/Guard_T.h>
#include <ace/Thread_Mutex.h>

#include <vector>

class CameraList {
public:
    CameraList() = default;
    CameraList(const CameraList&) = delete;
    CameraList& operator=(const CameraList&) = delete;

    // Appends `camera` unless it is already listed. From inside a camera call
    // (any list's, on the calling thread) it throws std::logic_error and
    // changes nothing: the list's lock is held there, and waiting for it
    // would never end.
    void Add(VidarraCamera* camera);
    // Removes its first occurrence; the others keep their order. Refused
    // from inside a camera call, as Add is.
    void Remove(VidarraCamera* camera);
    // Empties the list (a manipulator taken out of service).
    void Clear();

    // Calls `call(camera)` on every camera, front to back, with the lock held,
    // so that a camera removed by the host is not called once Remove returns.
    // What a camera throws is the host's and stops here: it costs that one
    // call only, the next cameras are called all the same, and nothing of it
    // reaches the engine (whose thread it would unwind or end).
    template <typename Call>
    void ForEach(Call&& call)
    {
        const ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
        const CallScope scope;
        for (VidarraCamera* camera : m_cameras) {
            try {
                call(*camera);
            } catch (...) {
                // Dropped: the engine's thread has nobody to hand it to.
            }
        }
    }

private:
    // Marks the calling thread as inside a camera call while it lives.
    class CallScope {
    public:
        CallScope() { ++t_cameraCalls; }
        ~CallScope() { --t_cameraCalls; }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;
    };

    // Throws std::logic_error when the calling thread is inside a camera call.
    static void RefuseInsideCameraCall();

    // Camera calls under way on this thread (one list's inside another's when
    // a camera makes the engine call an output).
    static thread_local int t_cameraCalls;

    std::vector<VidarraCamera*> m_cameras;
    mutable ACE_Thread_Mutex m_lock;
};

#endif  // CASHVIGIL_SDK_CAMERA_LIST_H
