// Fuzzes the conversions of the host's narrow texts: bytes to UnicodeString
// through ICU's default converter and back, and any UTF-16 (unpaired
// surrogates and U+0000 included) back to narrow text. The input is used
// twice: as the host's bytes, and as UTF-16 units (two bytes each, low first).
//
// Checked for every input:
// - one pass makes any bytes stable: the text converted back converts to
//   the same UnicodeString again;
// - the bytes come back unchanged exactly when ICU's C conversion with the
//   default converter (the model) gives them back, which is what
//   GetChannel's refusal of a name rests on;
// - UTF-16 without unpaired surrogates converts to narrow text and back to
//   the same units (the default converter here is UTF-8).
#include "NarrowText.h"

#include "DefaultConverterModel.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "narrow text: %s\n", what);
    std::abort();
}

bool WellFormed(const icu::UnicodeString& text)
{
    for (std::int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.charAt(i);
        if (U16_IS_LEAD(unit) && i + 1 < text.length() && U16_IS_TRAIL(text.charAt(i + 1))) {
            ++i;
        } else if (U16_IS_SURROGATE(unit)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const icu::UnicodeString unicode = NarrowText::ToUnicode(bytes);
    const std::string back = NarrowText::FromUnicode(unicode);
    if (NarrowText::ToUnicode(back) != unicode) {
        Fail("converting back and again changed the text");
    }
    if ((back == bytes) != sdktesting::ComesBackUnchanged(bytes)) {
        Fail("the round trip differs from ICU's own");
    }

    icu::UnicodeString units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        units.append(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    const std::string narrow = NarrowText::FromUnicode(units);
    if (std::strcmp(ucnv_getDefaultName(), "UTF-8") == 0 && WellFormed(units) &&
        NarrowText::ToUnicode(narrow) != units) {
        Fail("well-formed UTF-16 did not come back");
    }
    return 0;
}
