#include "AceInitGuard.h"

#include <ace/Init_ACE.h>

#include <stdexcept>

AceInitGuard::AceInitGuard()
{
    // 0: initialised now; 1: already initialised (counted); -1: failed.
    if (ACE::init() == -1) {
        throw std::runtime_error("ACE initialisation failed.");
    }
}

AceInitGuard::~AceInitGuard()
{
    ACE::fini();
}
