#include "MR_IsDbConnected.h"

#include "AnswerCell.h"
#include "BufferedNotifier.h"

#include <utility>

MR_IsDbConnected::MR_IsDbConnected(BufferedNotifier& notifier, const icu::UnicodeString& logIdentifier,
                                   std::shared_ptr<AnswerCell> result)
    : ACE_Method_Request(0), m_notifier(notifier), m_logIdentifier(logIdentifier), m_result(std::move(result))
{
}

int MR_IsDbConnected::call()
{
    bool answer = false;
    try {
        answer = m_notifier.AskDbConnected(m_logIdentifier);
    } catch (...) {
        // An engine that fails to answer has not said yes; the caller gets
        // false now instead of after its full wait, and the worker goes on.
        answer = false;
    }
    m_result->Set(answer);
    return 0;
}
