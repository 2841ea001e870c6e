// The engine's texts as the UTF-8 the host's cameras receive.
#ifndef CASHVIGIL_SDK_UTF8_TEXT_H
#define CASHVIGIL_SDK_UTF8_TEXT_H

#include <unicode/unistr.h>

#include <string>

class Utf8Text {
public:
    // ICU's UTF-16 to UTF-8 conversion of the whole text, cut at its first
    // zero byte (U+0000). False, with `utf8` unspecified, when ICU reports an
    // error (an unpaired surrogate) or the text is bogus.
    static bool Convert(const icu::UnicodeString& text, std::string& utf8);
};

#endif  // CASHVIGIL_SDK_UTF8_TEXT_H
