#include "MR_ScheduleUpdate.h"

#include "BufferedNotifier.h"

MR_ScheduleUpdate::MR_ScheduleUpdate(BufferedNotifier& notifier) : ACE_Method_Request(0), m_notifier(notifier) {}

int MR_ScheduleUpdate::call()
{
    m_notifier.ArmDelivery();
    return 0;
}
