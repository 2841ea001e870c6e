#include "MR_IsDbConnected.h"

#include "BufferedNotifier.h"

MR_IsDbConnected::MR_IsDbConnected(BufferedNotifier& notifier, const icu::UnicodeString& logIdentifier,
                                   const ACE_Future<bool>& result)
    : ACE_Method_Request(0), m_notifier(notifier), m_logIdentifier(logIdentifier), m_result(result)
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
    m_result.set(answer);
    return 0;
}
