// The tests' own model of what the library's narrow-text conversion keeps: a
// round trip through ICU's C API with the default converter, to UTF-16 and
// back. Written apart from the library's code, so tests and fuzz targets can
// check the library against it.
#ifndef CASHVIGIL_SDK_TESTING_DEFAULT_CONVERTER_MODEL_H
#define CASHVIGIL_SDK_TESTING_DEFAULT_CONVERTER_MODEL_H

#include <unicode/ucnv.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sdktesting {

// True when `bytes` come back unchanged from the default converter's round
// trip (false for bytes that are no text in its code page).
inline bool ComesBackUnchanged(const std::string& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(nullptr, &status), ucnv_close);
    std::vector<UChar> units(bytes.size() * 2 + 2);
    const std::int32_t length = ucnv_toUChars(converter.get(), units.data(), static_cast<std::int32_t>(units.size()),
                                              bytes.data(), static_cast<std::int32_t>(bytes.size()), &status);
    std::vector<char> back(static_cast<std::size_t>(length) * 4 + 4);
    const std::int32_t backLength = ucnv_fromUChars(converter.get(), back.data(), static_cast<std::int32_t>(back.size()),
                                                    units.data(), length, &status);
    return U_SUCCESS(status) && std::string(back.data(), static_cast<std::size_t>(backLength)) == bytes;
}

}  // namespace sdktesting

#endif  // CASHVIGIL_SDK_TESTING_DEFAULT_CONVERTER_MODEL_H
