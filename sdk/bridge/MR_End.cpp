#include "MR_End.h"

MR_End::MR_End() : ACE_Method_Request(0) {}

int MR_End::call()
{
    return -1;
}
