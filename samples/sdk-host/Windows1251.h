// The POS kind names come as Windows-1251 bytes; the console shows UTF-8.
#ifndef CASHVIGIL_SAMPLE_WINDOWS1251_H
#define CASHVIGIL_SAMPLE_WINDOWS1251_H

#include <string>

class Windows1251 {
public:
    // Through ICU's "windows-1251" converter.
    static std::string ToUtf8(const std::string& bytes);
};

#endif  // CASHVIGIL_SAMPLE_WINDOWS1251_H
