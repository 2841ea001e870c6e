/*
 * Supplies the default JVM choice as a callable that builds a new locator per call.
 */
#include "configuration/JvmSelector.h"

#include "jvm/JVMLocator.h"

namespace launcher {

JvmSelector defaultJvmSelector() {
    return [](Properties& properties, Platform& platform) -> const JVMRecord& {
        return JVMLocator(properties, platform).locateMostAppropriateJVM();
    };
}

}  // namespace launcher
