// A listener of the C face: the PosApplicationListener the configuration
// storage calls, passing each report on to the host's C function.
#ifndef CASHVIGIL_SDK_C_LISTENER_H
#define CASHVIGIL_SDK_C_LISTENER_H

#include "cashvigil_sdk.h"
#include "cashvigil_sdk_c.h"

#include <cstdint>
#include <string>

// Made and owned by CApplication for one registration; called on the
// engine's threads. A function that throws (a C++ host's) is caught here.
class CListener final : public PosApplicationListener {
public:
    CListener(cashvigil_listener_fn notify, void* user) : m_notify(notify), m_user(user) {}
    ~CListener() = default;
    CListener(const CListener&) = delete;
    CListener& operator=(const CListener&) = delete;

    void Notify(const std::string& text, std::int32_t value) override;

private:
    const cashvigil_listener_fn m_notify;
    void* const m_user;
};

#endif  // CASHVIGIL_SDK_C_LISTENER_H
