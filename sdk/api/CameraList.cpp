#include "CameraList.h"

#include <algorithm>
#include <stdexcept>

thread_local int CameraList::t_cameraCalls = 0;

void CameraList::RefuseInsideCameraCall()
{
    if (t_cameraCalls > 0) {
        throw std::logic_error("Cameras cannot be subscribed or unsubscribed from inside a camera call.");
    }
}

void CameraList::Add(VidarraCamera* camera)
{
    RefuseInsideCameraCall();
    const ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    if (std::find(m_cameras.begin(), m_cameras.end(), camera) == m_cameras.end()) {
        m_cameras.push_back(camera);
    }
}

void CameraList::Remove(VidarraCamera* camera)
{
    RefuseInsideCameraCall();
    const ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    const auto found = std::find(m_cameras.begin(), m_cameras.end(), camera);
    if (found != m_cameras.end()) {
        m_cameras.erase(found);
    }
}

void CameraList::Clear()
{
    const ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    m_cameras.clear();
}
