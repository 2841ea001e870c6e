#include "configuration/TextUtil.h"

namespace launcher {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

std::string trimBlanks(const std::string& text) {
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool parseSwitch(const std::string& text) {
    const std::string trimmed = trimBlanks(text);
    if (trimmed.empty()) return false;
    const char first = trimmed.front();
    return first == 'Y' || first == 'y' || first == 'T' || first == 't';
}

std::string toLowerAscii(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

}  // namespace launcher
