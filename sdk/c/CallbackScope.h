// Marks the time a thread spends inside a host callback (a camera's or a
// listener's), so that a call of the C face made from there is refused
// instead of waiting for a lock the calling thread may itself be holding up.
#ifndef CASHVIGIL_SDK_CALLBACK_SCOPE_H
#define CASHVIGIL_SDK_CALLBACK_SCOPE_H

class CallbackScope {
public:
    CallbackScope() noexcept;
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    // True while this thread runs inside a host callback.
    static bool Active() noexcept;
};

#endif  // CASHVIGIL_SDK_CALLBACK_SCOPE_H
