#include "MR_Flush.h"

#include "BufferedNotifier.h"

MR_Flush::MR_Flush(BufferedNotifier& notifier) : ACE_Method_Request(0), m_notifier(notifier) {}

int MR_Flush::call()
{
    m_notifier.DeliverPending();
    return 0;
}
