#include "HostText.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdint>
#include <memory>

namespace {

// Through UTF-16, stopping at a character the target cannot hold (instead of
// ICU's usual substitute). A null name stands for the default converter.
std::string Convert(const char* to, const char* from, const std::string& text)
{
    if (text.empty()) {
        return std::string();
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> source(ucnv_open(from, &status), &ucnv_close);
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> target(ucnv_open(to, &status), &ucnv_close);
    if (U_FAILURE(status)) {
        return std::string();
    }
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // A character takes at most four bytes in either code page.
    std::string result(text.size() * 4, '\0');
    char* out = &result[0];
    const char* in = text.data();
    ucnv_convertEx(target.get(), source.get(), &out, out + result.size(), &in, in + text.size(), nullptr, nullptr,
                   nullptr, nullptr, true, true, &status);
    if (U_FAILURE(status)) {
        return std::string();
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

}  // namespace

std::string HostText::FromUtf8(const std::string& utf8)
{
    return Convert(nullptr, "UTF-8", utf8);
}

std::string HostText::ToUtf8(const std::string& narrow)
{
    return Convert("UTF-8", nullptr, narrow);
}
