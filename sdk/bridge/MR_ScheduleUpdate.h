#ifndef CASHVIGIL_MR_SCHEDULE_UPDATE_H
#define CASHVIGIL_MR_SCHEDULE_UPDATE_H

#include <ace/Method_Request.h>

class BufferedNotifier;

// Arms the notifier's one-shot delivery timer for one second after the
// latest announcement. Queued by the first announcement after a delivery only.
class MR_ScheduleUpdate : public ACE_Method_Request {
public:
    explicit MR_ScheduleUpdate(BufferedNotifier& notifier);
    int call() override;  // 0

private:
    BufferedNotifier& m_notifier;
};

#endif  // CASHVIGIL_MR_SCHEDULE_UPDATE_H
