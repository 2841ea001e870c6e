#include "Windows1251.h"

#include <unicode/ucnv.h>

#include <cstdint>

std::string Windows1251::ToUtf8(const std::string& bytes)
{
    // A Windows-1251 byte becomes at most three UTF-8 bytes.
    std::string utf8(bytes.size() * 3 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        ucnv_convert("UTF-8", "windows-1251", &utf8[0], static_cast<std::int32_t>(utf8.size()), bytes.data(),
                     static_cast<std::int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return bytes;
    }
    utf8.resize(static_cast<std::size_t>(length));
    return utf8;
}
