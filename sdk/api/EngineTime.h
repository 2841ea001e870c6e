// Engine times reach the host's cameras multiplied by 1000.
#ifndef CASHVIGIL_SDK_ENGINE_TIME_H
#define CASHVIGIL_SDK_ENGINE_TIME_H

#include <cstdint>

// The low 64 bits of time x 1000: wraps on overflow instead of being undefined.
inline std::int64_t EngineTimeForHost(std::int64_t engineTime)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(engineTime) * 1000u);
}

#endif  // CASHVIGIL_SDK_ENGINE_TIME_H
