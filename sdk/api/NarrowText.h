// Narrow texts of the host (std::string in the code page of ICU's default
// converter) to and from the UnicodeString of the engine's records.
#ifndef CASHVIGIL_SDK_NARROW_TEXT_H
#define CASHVIGIL_SDK_NARROW_TEXT_H

#include <unicode/unistr.h>

#include <string>

class NarrowText {
public:
    // Through ICU's default converter, every byte of `text` (a zero byte too).
    // Throws std::length_error for a text longer than ICU can hold.
    static icu::UnicodeString ToUnicode(const std::string& text);

    // Back through ICU's default converter. For a text made by ToUnicode from
    // valid text of that code page, this gives the same bytes again.
    static std::string FromUnicode(const icu::UnicodeString& text);
};

#endif  // CASHVIGIL_SDK_NARROW_TEXT_H
