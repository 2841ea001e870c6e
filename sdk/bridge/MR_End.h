#ifndef CASHVIGIL_MR_END_H
#define CASHVIGIL_MR_END_H

#include <ace/Method_Request.h>

// Ends the worker loop; queued behind every earlier request.
class MR_End : public ACE_Method_Request {
public:
    MR_End();
    int call() override;  // -1
};

#endif  // CASHVIGIL_MR_END_H
