// The C face's texts: UTF-8 with an explicit length, checked and converted to
// the narrow text (ICU's default converter) the application object takes, and
// the library's texts back to UTF-8.
#ifndef CASHVIGIL_SDK_C_TEXT_H
#define CASHVIGIL_SDK_C_TEXT_H

#include <cstddef>
#include <string>

class CText {
public:
    // `text` of `length` bytes (null with 0: the empty text) as narrow text.
    // Throws CFaceError: CASHVIGIL_INVALID_ARGUMENT (null with a length, or
    // longer than ICU holds), CASHVIGIL_INVALID_UTF8 (not well-formed),
    // CASHVIGIL_UNREPRESENTABLE_TEXT (the narrow text would not convert back
    // to the same characters). `what` names the argument in the message.
    static std::string ToNarrow(const char* text, std::size_t length, const char* what);

    // A POS kind given in UTF-8, as SetPosKind takes it: one of the library's
    // display names (Windows-1251 bytes) when it is one, else narrow text.
    static std::string ToPosKind(const char* text, std::size_t length);

    // A POS kind's display name (Windows-1251 bytes) in UTF-8.
    static std::string FromPosKind(const std::string& displayName);

    // Narrow text (a listener's) in UTF-8; text that does not convert comes
    // out with U+FFFD in its place.
    static std::string FromNarrow(const std::string& narrow);

    // Copies `text` out as the C face's buffer rule says; throws CFaceError
    // (CASHVIGIL_BUFFER_TOO_SMALL, CASHVIGIL_INVALID_ARGUMENT) otherwise.
    static void CopyOut(const std::string& text, char* buffer, std::size_t capacity, std::size_t* length);
};

#endif  // CASHVIGIL_SDK_C_TEXT_H
