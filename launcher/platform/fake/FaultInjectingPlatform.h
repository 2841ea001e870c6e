#ifndef CASHVIGIL_LAUNCHER_PLATFORM_FAKE_FAULTINJECTINGPLATFORM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_FAKE_FAULTINJECTINGPLATFORM_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/PlatformWrapper.h"

namespace launcher {

// A PlatformWrapper that counts the calls passing through it and makes one of
// them fail: the k-th call (from 1) returns one of its failure results or
// throws std::bad_alloc, as memory running out would make it. Every call is
// recorded, so that a first run without a fault tells which calls a start
// makes and how each may fail; runs with each fault in turn then walk them
// all (see the launcher's fault walk).
class FaultInjectingPlatform : public PlatformWrapper {
public:
    static constexpr int kThrow = -2;

    struct Fault {
        std::size_t call = 0;  // which call fails, counting from 1; 0: none
        int result = kThrow;   // kThrow, or the index of the failure result
    };

    struct Record {
        std::string name;
        int failureResults;
        bool mayFail;
    };

    // Called at the failing call, just before it fails (to look at the state
    // of the code under test at that moment).
    using Observer = std::function<void(const Record&)>;

    FaultInjectingPlatform(Platform& target, Fault fault, Observer atFault = nullptr);

    const std::vector<Record>& calls() const { return m_calls; }
    bool faulted() const { return m_faulted; }

protected:
    int intercept(const Call& call) override;

private:
    const Fault m_fault;
    const Observer m_atFault;
    std::vector<Record> m_calls;
    bool m_faulted = false;
};

}  // namespace launcher

#endif
