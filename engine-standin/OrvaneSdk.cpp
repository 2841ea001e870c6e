// The two functions of the engine library; everything else it offers is
// reached through the interfaces they hand out.
#include "StandinApplication.h"
#include "orvane_sdk.h"

#include <memory>

namespace Orvane {

Application* CreateApplication(DelegatedApplicationConfigurer* const configurer)
{
    // Ownership passes to the caller until ShutdownApplication.
    return std::make_unique<StandinApplication>(*configurer).release();
}

void ShutdownApplication(Application* const application)
{
    const std::unique_ptr<Application> owned(application);
}

}  // namespace Orvane
