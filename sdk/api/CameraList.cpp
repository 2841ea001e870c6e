#include "CameraList.h"

#include <algorithm>

void CameraList::Add(VidarraCamera* camera)
{
    const ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    if (std::find(m_cameras.begin(), m_cameras.end(), camera) == m_cameras.end()) {
        m_cameras.push_back(camera);
    }
}

void CameraList::Remove(VidarraCamera* camera)
{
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
