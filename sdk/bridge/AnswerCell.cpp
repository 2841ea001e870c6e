#include "AnswerCell.h"

#include <ace/Guard_T.h>

AnswerCell::AnswerCell() : m_answered(m_lock, m_monotonic) {}

void AnswerCell::Set(const bool answer)
{
    ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    if (!m_set) {
        m_set = true;
        m_answer = answer;
        m_answered.broadcast();
    }
}

bool AnswerCell::WaitUntil(const MachineClock::Monotonic& deadline, bool& answer)
{
    ACE_Guard<ACE_Thread_Mutex> guard(m_lock);
    MachineClock::Monotonic until = deadline;
    while (!m_set) {
        if (m_answered.wait(&until) == -1 && !m_set) {
            return false;  // the deadline passed (or the wait failed)
        }
    }
    answer = m_answer;
    return true;
}
