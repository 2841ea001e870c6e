#include "Utf8Text.h"

#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

bool Utf8Text::Convert(const icu::UnicodeString& text, std::string& utf8)
{
    if (text.isBogus()) {
        return false;
    }
    // One UTF-16 unit never needs more than three UTF-8 bytes (a surrogate
    // pair needs four for two units), so one pass into a buffer of that bound
    // gives the same result as asking for the length first and converting
    // then, at half the cost. Texts too long for that bound ask first.
    const std::int32_t units = text.length();
    std::int32_t capacity = units * 3;
    if (units > (INT32_MAX - 1) / 3) {
        UErrorCode preflight = U_ZERO_ERROR;
        u_strToUTF8(nullptr, 0, &capacity, text.getBuffer(), units, &preflight);
        if (preflight != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(preflight)) {
            return false;
        }
    }
    utf8.resize(static_cast<std::size_t>(capacity));
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    // The capacity counts the terminating zero, which lands on utf8[capacity].
    u_strToUTF8(&utf8[0], capacity + 1, &length, text.getBuffer(), units, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    // Up to the first zero byte, as a C text would be read.
    const void* const zero = std::memchr(utf8.data(), 0, static_cast<std::size_t>(length));
    utf8.resize(zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - utf8.data())
                                : static_cast<std::size_t>(length));
    return true;
}
