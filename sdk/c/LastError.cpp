#include "LastError.h"

namespace {

thread_local std::string t_text;
thread_local const char* t_fixed = nullptr;  // when `t_text` could not take the text

}  // namespace

void LastError::Set(const std::string& text) noexcept
{
    try {
        t_text = text;
        t_fixed = nullptr;
    } catch (...) {
        t_fixed = "Out of memory.";
    }
}

void LastError::Clear() noexcept
{
    t_text.clear();  // keeps its capacity: no allocation on the next failure
    t_fixed = nullptr;
}

const char* LastError::Text() noexcept
{
    return t_fixed != nullptr ? t_fixed : t_text.c_str();
}
