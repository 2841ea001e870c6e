#include "CText.h"

#include "CFaceError.h"
#include "NarrowText.h"
#include "PosKindTable.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>

namespace {

const char kPosKindCodePage[] = "windows-1251";

// Strict UTF-8 to UTF-16: no substitution, so an ill-formed sequence
// (overlong, surrogate, beyond U+10FFFF, cut short) is an error.
icu::UnicodeString FromUtf8(const char* text, std::size_t length, const char* what)
{
    if (text == nullptr && length != 0) {
        throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, std::string("Null ") + what + " with a length.");
    }
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
        throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, std::string("The ") + what + " is too long.");
    }
    icu::UnicodeString result;
    if (length == 0) {
        return result;
    }
    const auto bytes = static_cast<std::int32_t>(length);
    // UTF-16 never needs more units than UTF-8 has bytes.
    UChar* const buffer = result.getBuffer(bytes);
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    std::int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(buffer, bytes, &units, text, bytes, &status);
    result.releaseBuffer(U_SUCCESS(status) ? units : 0);
    if (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND || status == U_TRUNCATED_CHAR_FOUND) {
        throw CFaceError(CASHVIGIL_INVALID_UTF8, std::string("The ") + what + " is not well-formed UTF-8.");
    }
    if (U_FAILURE(status)) {
        throw CFaceError(CASHVIGIL_INTERNAL_ERROR,
                         std::string("The ") + what + " did not convert: " + u_errorName(status));
    }
    return result;
}

// The same check as FromUtf8, without keeping the UTF-16.
void CheckUtf8(const char* text, std::size_t length, const char* what)
{
    if (text == nullptr && length != 0) {
        throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, std::string("Null ") + what + " with a length.");
    }
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
        throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, std::string("The ") + what + " is too long.");
    }
    if (length == 0) {
        return;
    }
    std::int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Measuring decodes every sequence: an ill-formed one is an error here too.
    u_strFromUTF8(nullptr, 0, &units, text, static_cast<std::int32_t>(length), &status);
    if (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND || status == U_TRUNCATED_CHAR_FOUND) {
        throw CFaceError(CASHVIGIL_INVALID_UTF8, std::string("The ") + what + " is not well-formed UTF-8.");
    }
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        throw CFaceError(CASHVIGIL_INTERNAL_ERROR,
                         std::string("The ") + what + " did not convert: " + u_errorName(status));
    }
}

std::string Narrow(const icu::UnicodeString& text, const char* what)
{
    std::string narrow = NarrowText::FromUnicode(text);
    if (NarrowText::ToUnicode(narrow) != text) {
        throw CFaceError(CASHVIGIL_UNREPRESENTABLE_TEXT,
                         std::string("The ") + what + " holds a character the system's code page lacks.");
    }
    return narrow;
}

std::string ToUtf8(const icu::UnicodeString& text)
{
    std::string utf8;
    text.toUTF8String(utf8);  // keeps U+0000; unpaired surrogates become U+FFFD
    return utf8;
}

}  // namespace

std::string CText::ToNarrow(const char* text, std::size_t length, const char* what)
{
    // The default converter is UTF-8 on Linux: then the narrow text is the
    // host's own bytes, once they are known to be well-formed (no copy in
    // UTF-16, no way back to check).
    if (ucnv_compareNames(ucnv_getDefaultName(), "UTF-8") == 0) {
        CheckUtf8(text, length, what);
        return length == 0 ? std::string() : std::string(text, length);
    }
    return Narrow(FromUtf8(text, length, what), what);
}

std::string CText::ToPosKind(const char* text, std::size_t length)
{
    const icu::UnicodeString kind = FromUtf8(text, length, "POS kind");
    // The display names are Windows-1251 bytes; a kind that is one of them
    // goes as those bytes, whatever the host's code page.
    const std::int32_t needed = kind.extract(0, kind.length(), nullptr, 0, kPosKindCodePage);
    std::string bytes(static_cast<std::size_t>(std::max(needed, 0)), '\0');
    if (needed > 0) {
        kind.extract(0, kind.length(), &bytes[0], static_cast<std::uint32_t>(needed), kPosKindCodePage);
    }
    const std::list<std::string> names = PosKindTable::DisplayNames();
    if (std::find(names.begin(), names.end(), bytes) != names.end()
        && icu::UnicodeString(bytes.data(), static_cast<std::int32_t>(bytes.size()), kPosKindCodePage) == kind) {
        return bytes;
    }
    return Narrow(kind, "POS kind");
}

std::string CText::FromPosKind(const std::string& displayName)
{
    return ToUtf8(icu::UnicodeString(displayName.data(), static_cast<std::int32_t>(displayName.size()),
                                     kPosKindCodePage));
}

std::string CText::FromNarrow(const std::string& narrow)
{
    return ToUtf8(NarrowText::ToUnicode(narrow));
}

void CText::CopyOut(const std::string& text, char* buffer, std::size_t capacity, std::size_t* length)
{
    if (length == nullptr) {
        throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, "Null length.");
    }
    if (buffer == nullptr && capacity != 0) {
        throw CFaceError(CASHVIGIL_INVALID_ARGUMENT, "Null buffer with a capacity.");
    }
    *length = text.size();
    if (buffer == nullptr) {
        return;  // the length only
    }
    if (capacity <= text.size()) {
        throw CFaceError(CASHVIGIL_BUFFER_TOO_SMALL, "The buffer holds " + std::to_string(capacity) + " bytes, "
                                                         + std::to_string(text.size() + 1) + " are needed.");
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}
