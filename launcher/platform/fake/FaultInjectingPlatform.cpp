#include "platform/fake/FaultInjectingPlatform.h"

#include <new>
#include <utility>

namespace launcher {

FaultInjectingPlatform::FaultInjectingPlatform(Platform& target, Fault fault, Observer atFault)
    : PlatformWrapper(target), m_fault(fault), m_atFault(std::move(atFault)) {}

int FaultInjectingPlatform::intercept(const Call& call) {
    m_calls.push_back({call.name, call.failureResults, call.mayFail});
    if (m_calls.size() != m_fault.call || !call.mayFail) return kProceed;
    m_faulted = true;
    if (m_atFault) m_atFault(m_calls.back());
    if (m_fault.result == kThrow) throw std::bad_alloc();
    return m_fault.result < call.failureResults ? m_fault.result : kProceed;
}

}  // namespace launcher
