#ifndef CASHVIGIL_MR_FLUSH_H
#define CASHVIGIL_MR_FLUSH_H

#include <ace/Method_Request.h>

class BufferedNotifier;

// Delivers everything pending now, without waiting for the timer.
class MR_Flush : public ACE_Method_Request {
public:
    explicit MR_Flush(BufferedNotifier& notifier);
    int call() override;  // 0

private:
    BufferedNotifier& m_notifier;
};

#endif  // CASHVIGIL_MR_FLUSH_H
