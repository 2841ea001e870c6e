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

    // Appends `camera` unless it is already listed.
    void Add(VidarraCamera* camera);
    // Removes its first occurrence; the others keep their order.
    void Remove(VidarraCamera* camera);
    // Empties the list (a manipulator taken out of service).
    void Clear();

    // Calls `call(camera)` on every camera, front to back, with the lock held,
    // so that a camera removed by the host is not called once Remove returns.
    template <typename Call>
    void ForEach(Call&& call)
    {
        const ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
        for (VidarraCamera* camera : m_cameras) {
            call(*camera);
        }
    }

private:
    std::vector<VidarraCamera*> m_cameras;
    mutable ACE_Thread_Mutex m_lock;
};

#endif  // CASHVIGIL_SDK_CAMERA_LIST_H
