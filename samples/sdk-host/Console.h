// Whole lines on standard output, each stamped with the time of day, from
// any thread (cameras and listeners print from the engine's threads).
#ifndef CASHVIGIL_SAMPLE_CONSOLE_H
#define CASHVIGIL_SAMPLE_CONSOLE_H

#include <mutex>
#include <string>

class Console {
public:
    // "HH:MM:SS.mmm  <who>  <text>"
    void Print(const std::string& who, const std::string& text);

private:
    std::mutex m_mutex;
};

#endif  // CASHVIGIL_SAMPLE_CONSOLE_H
