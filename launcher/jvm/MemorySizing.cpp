#include "jvm/MemorySizing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/Platform.h"

namespace launcher {

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// The machine's memory as far as this process may use it: a container's or a
// service unit's memory limit (a control group's) caps both figures, or a
// heap sized on the host's memory would invite the out-of-memory killer.
Platform::MemoryStatus queryMemory(Platform& platform) {
    Platform::MemoryStatus status;
    if (!platform.memoryStatus(status)) throw std::runtime_error("memory status query failed");
    if (const std::optional<std::uint64_t> limit = platform.memoryLimit()) {
        status.totalPhysicalBytes = std::min(status.totalPhysicalBytes, *limit);
        status.availablePhysicalBytes = std::min(status.availablePhysicalBytes, *limit);
    }
    return status;
}

// The white space the C runtime's number readers skip.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double availablePhysicalMemoryKb(Platform& platform) {
    return static_cast<double>(queryMemory(platform).availablePhysicalBytes / 1024);
}

double totalPhysicalMemoryKb(Platform& platform) {
    return static_cast<double>(queryMemory(platform).totalPhysicalBytes / 1024);
}

double readPercentage(const std::string& text) {
    // Find the longest prefix that is a decimal number, then convert exactly
    // that prefix in the classic locale (strtod would follow the C locale).
    std::string::size_type pos = 0;
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    const std::string::size_type start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    std::string::size_type digits = 0;
    while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
    }
    if (digits == 0) return -1.0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::string::size_type exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent])) ++exponent;
            pos = exponent;
        }
    }
    std::istringstream stream(text.substr(start, pos - start));
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    // An exponent too large for a double: strtod gives +-HUGE_VAL, which the
    // percentage clamp turns into 0 or 100 just the same.
    if (stream.fail()) return text[start] == '-' ? -HUGE_VAL : HUGE_VAL;
    return value;
}

std::int32_t heapSizeFromPercentage(double memoryKb, const std::string& percentText) {
    double percentage = readPercentage(percentText);
    if (percentage < 0.0) percentage = 0.0;
    if (percentage > 100.0) percentage = 100.0;
    // Converting a double outside the int range is undefined: clamp first.
    const double size = std::trunc(memoryKb * percentage / 100.0);
    if (size >= static_cast<double>(kInt32Max)) return kInt32Max;
    if (size <= static_cast<double>(kInt32Min)) return kInt32Min;
    return static_cast<std::int32_t>(size);
}

std::int32_t readLimit(const std::string& text) {
    std::string::size_type pos = 0;
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    // Accumulate with saturation: atol's overflow is undefined, ours clamps.
    long long magnitude = 0;
    constexpr long long kCap = static_cast<long long>(kInt32Max) + 1;
    while (pos < text.size() && isDigit(text[pos])) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > kCap) magnitude = kCap;
        ++pos;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > kInt32Max) return kInt32Max;
    if (value < kInt32Min) return kInt32Min;
    return static_cast<std::int32_t>(value);
}

std::int32_t clampHeapSize(std::int32_t size, std::int32_t lowerLimit, std::int32_t upperLimit) {
    std::int32_t clamped = size > lowerLimit ? size : lowerLimit;
    if (clamped >= upperLimit) clamped = upperLimit;
    return clamped;
}

std::string initialHeapOption(std::int32_t sizeKb) { return "-Xms" + std::to_string(sizeKb) + "k"; }

std::string maximumHeapOption(std::int32_t sizeKb) { return "-Xmx" + std::to_string(sizeKb) + "k"; }

}  // namespace launcher
