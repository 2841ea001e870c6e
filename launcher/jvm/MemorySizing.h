#ifndef CASHVIGIL_LAUNCHER_JVM_MEMORYSIZING_H
#define CASHVIGIL_LAUNCHER_JVM_MEMORYSIZING_H

#include <cstdint>
#include <string>

namespace launcher {

class Platform;

// Physical memory in KiB (bytes / 1024, remainder dropped), queried afresh on
// every call. A failing query throws, so the key being applied fails with its
// own message instead of sizing the heap from garbage.
double availablePhysicalMemoryKb(Platform& platform);
double totalPhysicalMemoryKb(Platform& platform);

// A percentage as the memory keys read it: a decimal floating-point number
// from the start of the text (leading white space, sign, fraction, exponent;
// the rest of the text is ignored; "." is the decimal point whatever the
// locale). -1 when no number can be read.
double readPercentage(const std::string& text);

// memoryKb x percentage / 100 with the percentage clamped into [0, 100],
// computed in double, truncated toward zero and clamped into the 32-bit range.
std::int32_t heapSizeFromPercentage(double memoryKb, const std::string& percentText);

// A limit as the memory keys read it: leading white space, an optional sign and
// decimal digits, stopping at the first other character; 0 without digits.
// Values beyond the 32-bit range are clamped to it.
std::int32_t readLimit(const std::string& text);

// The larger of size and lower limit, but never above the upper limit: when
// the limits cross, the upper one wins.
std::int32_t clampHeapSize(std::int32_t size, std::int32_t lowerLimit, std::int32_t upperLimit);

// The JVM option of a heap size in KiB: "-Xms<size>k" (initial) or
// "-Xmx<size>k" (maximum).
std::string initialHeapOption(std::int32_t sizeKb);
std::string maximumHeapOption(std::int32_t sizeKb);

}  // namespace launcher

#endif
