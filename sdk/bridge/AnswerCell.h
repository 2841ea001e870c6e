// The one-shot cell a database question's answer goes into.
#ifndef CASHVIGIL_ANSWER_CELL_H
#define CASHVIGIL_ANSWER_CELL_H

#include "MachineClock.h"

#include <ace/Condition_Attributes.h>
#include <ace/Condition_Thread_Mutex.h>
#include <ace/Thread_Mutex.h>

// Shared (std::shared_ptr) by the asking thread and the worker's request, so
// an answer that comes after the asker stopped waiting is harmless. Its wait
// runs on the monotonic clock: ACE_Future's condition waits on the time of
// day, so a setting of the clock would move the question's deadline.
class AnswerCell {
public:
    AnswerCell();
    AnswerCell(const AnswerCell&) = delete;
    AnswerCell& operator=(const AnswerCell&) = delete;

    // The first answer counts; later ones are ignored.
    void Set(bool answer);
    // True, with the answer, when it was set by `deadline` (absolute,
    // monotonic); false otherwise.
    bool WaitUntil(const MachineClock::Monotonic& deadline, bool& answer);

private:
    ACE_Thread_Mutex m_lock;
    ACE_Condition_Attributes_T<ACE_Monotonic_Time_Policy> m_monotonic;
    ACE_Condition_Thread_Mutex m_answered;
    bool m_set = false;
    bool m_answer = false;
};

#endif  // CASHVIGIL_ANSWER_CELL_H
