// The host's narrow text: the code page of ICU's default converter, the one
// cashvigil_sdk reads the host's texts in (the ANSI code page on Windows,
// UTF-8 on Debian). The console shows UTF-8.
#ifndef CASHVIGIL_SAMPLE_HOST_TEXT_H
#define CASHVIGIL_SAMPLE_HOST_TEXT_H

#include <string>

class HostText {
public:
    // UTF-8 to the host's code page; empty when the code page cannot hold it.
    static std::string FromUtf8(const std::string& utf8);
    // The host's code page to UTF-8.
    static std::string ToUtf8(const std::string& narrow);
};

#endif  // CASHVIGIL_SAMPLE_HOST_TEXT_H
