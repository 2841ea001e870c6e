/*
 * Builds short texts in a fixed buffer without calling the C library. The adding functions all end
 * in text_line_add_bytes, the one place that checks for room, drops what does not fit and puts the
 * terminator back. A line must go through text_line_clear first, since adding starts from its
 * size.
 */
#include "TextLine.h"

void text_line_clear(TextLine* line)
{
    line->size = 0;
    line->text[0] = '\0';
}

void text_line_add_bytes(TextLine* line, const char* text, size_t size)
{
    size_t index;
    /* The + 1 keeps one byte free for the terminator. */
    for (index = 0; index < size && line->size + 1 < sizeof line->text; ++index) {
        line->text[line->size++] = text[index];
    }
    line->text[line->size] = '\0';
}

size_t text_size(const char* text)
{
    size_t size = 0;
    while (text[size] != '\0') {
        ++size;
    }
    return size;
}

/* Works by sizes alone, so neither text needs a terminator. */
int text_equal(const char* first, size_t firstSize, const char* second, size_t secondSize)
{
    size_t index;
    if (firstSize != secondSize) {
        return 0;
    }
    for (index = 0; index < firstSize; ++index) {
        if (first[index] != second[index]) {
            return 0;
        }
    }
    return 1;
}

void text_line_add(TextLine* line, const char* text)
{
    text_line_add_bytes(line, text, text_size(text));
}

void text_line_add_number(TextLine* line, int64_t number)
{
    /* Digits by subtracting powers of ten: a 64-bit division would call a
     * helper of the C runtime on 32-bit x86. */
    static const uint64_t powers[] = {
        UINT64_C(10000000000000000000), UINT64_C(1000000000000000000), UINT64_C(100000000000000000),
        UINT64_C(10000000000000000),    UINT64_C(1000000000000000),    UINT64_C(100000000000000),
        UINT64_C(10000000000000),       UINT64_C(1000000000000),       UINT64_C(100000000000),
        UINT64_C(10000000000),          UINT64_C(1000000000),          UINT64_C(100000000),
        UINT64_C(10000000),             UINT64_C(1000000),             UINT64_C(100000),
        UINT64_C(10000),                UINT64_C(1000),                UINT64_C(100),
        UINT64_C(10),                   UINT64_C(1)};
    /* Room for a sign and the 20 digits of the largest power. */
    char digits[24];
    size_t size = 0;
    size_t index;
    int started = 0;
    /* The magnitude in unsigned arithmetic, so the smallest number has one too. */
    uint64_t rest = number < 0 ? UINT64_C(0) - (uint64_t)number : (uint64_t)number;
    if (number < 0) {
        digits[size++] = '-';
    }
    for (index = 0; index < sizeof powers / sizeof powers[0]; ++index) {
        char digit = '0';
        /* Runs at most nine times, since the previous power left a rest smaller than itself. */
        while (rest >= powers[index]) {
            rest -= powers[index];
            ++digit;
        }
        /* Skips leading zeros but keeps inner ones: for -305 the 3 sets started, so the 0 after it
           stays. The last power always writes, so 0 gives "0". */
        if (digit != '0' || started || powers[index] == 1) {
            digits[size++] = digit;
            started = 1;
        }
    }
    text_line_add_bytes(line, digits, size);
}

void text_line_add_padded(TextLine* line, unsigned value, unsigned digits)
{
    unsigned places = 1;
    unsigned limit = 10;
    /* Counts the decimal digits of value. The bound of ten ends the loop for the largest 32-bit
       values, where limit no longer fits. */
    for (; value >= limit && places < 10; limit *= 10) {
        ++places;
    }
    /* 7 in three digits has one place, so two zeros go first: "007". A value wider than digits is
       written whole. */
    for (; places < digits; ++places) {
        text_line_add(line, "0");
    }
    text_line_add_number(line, (int64_t)value);
}

void text_line_add_time_of_day(TextLine* line, unsigned hour, unsigned minute, unsigned second, unsigned millisecond)
{
    text_line_add_padded(line, hour, 2);
    text_line_add(line, ":");
    text_line_add_padded(line, minute, 2);
    text_line_add(line, ":");
    text_line_add_padded(line, second, 2);
    text_line_add(line, ".");
    text_line_add_padded(line, millisecond, 3);
}
