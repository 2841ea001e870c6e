/* A line of text built in a fixed buffer, without the C library's formatting
 * (the host built in Microsoft's ABI has no C runtime). What does not fit is
 * cut off; the text stays terminated. */
#ifndef CASHVIGIL_SAMPLE_TEXT_LINE_H
#define CASHVIGIL_SAMPLE_TEXT_LINE_H

#include <stddef.h>
#include <stdint.h>

typedef struct TextLine {
    char text[480];
    size_t size;
} TextLine;

void text_line_clear(TextLine* line);
void text_line_add(TextLine* line, const char* text);
/* `size` bytes of `text`, which need not be terminated. */
void text_line_add_bytes(TextLine* line, const char* text, size_t size);
void text_line_add_number(TextLine* line, int64_t number);
/* With leading zeros to `digits` places. */
void text_line_add_padded(TextLine* line, unsigned value, unsigned digits);
/* "HH:MM:SS.mmm" */
void text_line_add_time_of_day(TextLine* line, unsigned hour, unsigned minute, unsigned second, unsigned millisecond);

/* The length of a terminated text, and whether two texts are the same bytes. */
size_t text_size(const char* text);
int text_equal(const char* first, size_t firstSize, const char* second, size_t secondSize);

#endif /* CASHVIGIL_SAMPLE_TEXT_LINE_H */
