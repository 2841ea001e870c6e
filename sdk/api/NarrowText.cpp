#include "NarrowText.h"

#include <unicode/utypes.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

icu::UnicodeString NarrowText::ToUnicode(const std::string& text)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("Text too long.");
    }
    // No code page named: ICU's default converter.
    return icu::UnicodeString(text.data(), static_cast<std::int32_t>(text.size()));
}

std::string NarrowText::FromUnicode(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = text.extract(nullptr, 0, nullptr, status);  // null converter: the default one
    if (length <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    // The capacity counts the terminating zero, which lands on narrow[length].
    text.extract(&narrow[0], length + 1, nullptr, status);
    if (U_FAILURE(status)) {
        return std::string();
    }
    return narrow;
}
