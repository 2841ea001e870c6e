// The per-thread text of the C face's last call: empty after success, the
// reason after a refusal; valid until the thread's next call.
#ifndef CASHVIGIL_SDK_LAST_ERROR_H
#define CASHVIGIL_SDK_LAST_ERROR_H

#include <string>

class LastError {
public:
    // Never throws: a text that cannot be copied becomes a fixed one.
    static void Set(const std::string& text) noexcept;
    static void Clear() noexcept;
    static const char* Text() noexcept;
};

#endif  // CASHVIGIL_SDK_LAST_ERROR_H
