// The edge of every C face call: nothing thrown inside gets out. Runs the
// call's body and turns what it throws into a status, the thread's last-error
// text and (for a refusal) a warning in the library's log.
#ifndef CASHVIGIL_SDK_CALL_EDGE_H
#define CASHVIGIL_SDK_CALL_EDGE_H

#include "CallbackScope.h"
#include "LastError.h"
#include "LibraryLog.h"
#include "cashvigil_sdk_c.h"

class CallEdge {
public:
    // `function` is the C function's name, for the texts. A call from inside
    // a host callback or the log's sink is refused (CASHVIGIL_MISUSE): it
    // could wait for a lock its own thread holds up.
    template <typename Body>
    static cashvigil_status Run(const char* function, Body&& body) noexcept
    {
        if (CallbackScope::Active() || LibraryLog::InSink()) {
            return Misuse(function);
        }
        try {
            body();
            LastError::Clear();
            return CASHVIGIL_OK;
        } catch (...) {
            return Caught(function);
        }
    }

private:
    static cashvigil_status Misuse(const char* function) noexcept;
    // Inside a catch block: the status of the exception in flight.
    static cashvigil_status Caught(const char* function) noexcept;
};

#endif  // CASHVIGIL_SDK_CALL_EDGE_H
