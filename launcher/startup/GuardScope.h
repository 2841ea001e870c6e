#ifndef CASHVIGIL_LAUNCHER_STARTUP_GUARDSCOPE_H
#define CASHVIGIL_LAUNCHER_STARTUP_GUARDSCOPE_H

namespace launcher {

// Marks, for the lifetime of a scope, which catch-all handler (Guarded.h)
// would report a failure raised on this thread right now: the innermost
// operation running under guarded() or guardedDefault(). The launcher itself
// never asks; tests that make platform calls fail one by one do, to know the
// message each failure must end with without keeping a list of call sites.
class GuardScope {
public:
    // innermost() inside guardedDefault(): the error text alone is shown.
    // (Arrays, not pointers to literals: one object, so one address, in
    // every translation unit.)
    static constexpr char kErrorTextAlone[] = "(the error text alone)";
    // innermost() while the error box is being shown: the process ends with
    // the message already chosen, whatever fails now.
    static constexpr char kReporting[] = "(reporting)";
    // innermost() in code that passes its own failures over on purpose (an
    // optional report that cannot be written): the start goes on.
    static constexpr char kPassedOver[] = "(passed over)";

    explicit GuardScope(const char* handlerText);
    ~GuardScope();
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

    // The innermost handler's fixed text (or one of the two markers above);
    // null outside every handler.
    static const char* innermost();

private:
    const char* m_outer;
};

}  // namespace launcher

#endif
