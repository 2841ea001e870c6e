/*
 * Checks how percentages, limits and memory figures become heap sizes. Text goes through
 * readPercentage() and readLimit(), heapSizeFromPercentage() joins a figure in KB with percentage
 * text, and the two physical memory queries run on a FakePlatform, so their results do not depend
 * on the machine. The table tests stream the input into the failure message, which tells the row
 * that broke.
 */
#include "jvm/MemorySizing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include <clocale>

#include "platform/fake/FakePlatform.h"

namespace launcher {
namespace {

// The longest numeric start counts: "1e" gives 1 because an exponent without digits is left
// unread, "0x10" stops after the 0 and "1,5" at the comma. Text without a number gives -1, but
// "-5" passes through, so a negative result alone does not mean unreadable text.
TEST(MemorySizingTest, PercentagesReadAsDecimalNumbersFromTheStart) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"50", 50},     {"50%", 50},   {"12.5", 12.5},  {" +7", 7},    {"-5", -5},  {"1e1", 10},
        {"1e", 1},      {"1e+", 1},    {".5", 0.5},     {"5.", 5},     {"abc", -1}, {"", -1},
        {".", -1},      {"-", -1},     {"inf", -1},     {"0x10", 0},   {"\t\n3", 3}, {"1,5", 1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(readPercentage(c.text), c.value) << '"' << c.text << '"';
}

TEST(MemorySizingTest, PercentagesIgnoreTheLocaleDecimalPoint) {
    // A locale with a decimal comma, where one is installed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because later setlocale calls may overwrite the storage behind the
    // returned pointer.
    const std::string saved = previous != nullptr ? previous : "C";
    bool switched = false;
    for (const char* name : {"ru_RU.utf8", "ru_RU.UTF-8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    }
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
    // A reader that followed the locale would stop at the point and give 12. EXPECT, unlike
    // ASSERT, goes on after a mismatch, so the process-wide locale is restored for later tests.
    EXPECT_DOUBLE_EQ(readPercentage("12.5"), 12.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(MemorySizingTest, HeapSizeFromPercentage) {
    struct Case {
        double memoryKb;
        const char* percent;
        std::int32_t size;
    };
    // Fractions are cut off: 50% of 999 is 499.5 and gives 499. "150" gives the whole memory, the
    // -1 read from "abc" gives 0, and 1e12 stops at the largest 32-bit value.
    const Case cases[] = {
        {2097152, "50", 1048576},   {2097152, "150", 2097152}, {2097152, "-5", 0},
        {2097152, "abc", 0},        {1000, "12.5", 125},       {999, "50", 499},
        {1e12, "100", 2147483647},  {3, "33.4", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heapSizeFromPercentage(c.memoryKb, c.percent), c.size) << c.memoryKb << " " << c.percent;
    }
}

TEST(MemorySizingTest, LimitsReadLikeAtolButClamped) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int,
    // so negating that literal would not give an int.
    const Case cases[] = {
        {"65536", 65536},          {"  -12kb", -12},          {"+5", 5},
        {"abc", 0},                {"", 0},                   {"- 5", 0},
        {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},            {"1.9", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(readLimit(c.text), c.value) << '"' << c.text << '"';
}

TEST(MemorySizingTest, MemoryIsQueriedInKibibytesAndAFailureThrows) {
    FakePlatform platform;
    // The extra bytes show rounding down: 1048576 + 2047 bytes are 1025 KB with 1023 bytes left
    // over.
    platform.setMemoryStatus(2147483648u + 1023u, 1048576u + 2047u);
    EXPECT_DOUBLE_EQ(totalPhysicalMemoryKb(platform), 2097152);
    EXPECT_DOUBLE_EQ(availablePhysicalMemoryKb(platform), 1025);
    platform.setMemoryStatusFails(true);
    EXPECT_ANY_THROW(totalPhysicalMemoryKb(platform));
    EXPECT_ANY_THROW(availablePhysicalMemoryKb(platform));
}

// In a container or a service unit with a memory limit, the limit is the
// memory there is: it caps the total and the available figure alike.
TEST(MemorySizingTest, ControlGroupLimitCapsBothFigures) {
    struct Case {
        std::optional<std::uint64_t> limit;
        double totalKb;
        double availableKb;
    };
    const std::uint64_t gib = 1024u * 1024u * 1024u;
    // The smaller value wins for each figure separately: a 7 GiB limit lowers the total from 8 GiB
    // but leaves the available 6 GiB alone.
    const Case cases[] = {
        {std::nullopt, 8 * 1048576.0, 6 * 1048576.0},
        {gib, 1048576, 1048576},
        {7 * gib, 7 * 1048576.0, 6 * 1048576.0},
        {64 * gib, 8 * 1048576.0, 6 * 1048576.0},  // above the machine: no effect
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.setMemoryStatus(8 * gib, 6 * gib);
        platform.setMemoryLimit(c.limit);
        EXPECT_DOUBLE_EQ(totalPhysicalMemoryKb(platform), c.totalKb) << c.limit.value_or(0);
        EXPECT_DOUBLE_EQ(availablePhysicalMemoryKb(platform), c.availableKb) << c.limit.value_or(0);
    }
}

}  // namespace
}  // namespace launcher
