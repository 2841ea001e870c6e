#ifndef CASHVIGIL_MR_IS_DB_CONNECTED_H
#define CASHVIGIL_MR_IS_DB_CONNECTED_H

#include <ace/Method_Request.h>
#include <unicode/unistr.h>

#include <memory>

class AnswerCell;
class BufferedNotifier;

// Asks the engine whether the log's database is connected and puts the answer
// into the result cell. The cell is shared with the caller, so an answer that
// comes after the caller stopped waiting is harmless.
class MR_IsDbConnected : public ACE_Method_Request {
public:
    MR_IsDbConnected(BufferedNotifier& notifier, const icu::UnicodeString& logIdentifier,
                     std::shared_ptr<AnswerCell> result);
    int call() override;  // 0

private:
    BufferedNotifier& m_notifier;
    const icu::UnicodeString m_logIdentifier;
    const std::shared_ptr<AnswerCell> m_result;
};

#endif  // CASHVIGIL_MR_IS_DB_CONNECTED_H
