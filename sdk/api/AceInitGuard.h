// ACE's library initialisation for as long as the guard lives. ACE counts
// its initialisations, so several application objects nest correctly.
#ifndef CASHVIGIL_SDK_ACE_INIT_GUARD_H
#define CASHVIGIL_SDK_ACE_INIT_GUARD_H

class AceInitGuard {
public:
    // ACE::init; throws std::runtime_error when ACE cannot be initialised.
    AceInitGuard();
    // ACE::fini, matching this guard's init.
    ~AceInitGuard();

    AceInitGuard(const AceInitGuard&) = delete;
    AceInitGuard& operator=(const AceInitGuard&) = delete;
};

#endif  // CASHVIGIL_SDK_ACE_INIT_GUARD_H
