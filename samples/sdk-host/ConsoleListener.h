// A listener of the sample host: prints what the engine reports.
#ifndef CASHVIGIL_SAMPLE_CONSOLE_LISTENER_H
#define CASHVIGIL_SAMPLE_CONSOLE_LISTENER_H

#include "Console.h"
#include "cashvigil_sdk.h"

#include <string>

class ConsoleListener final : public PosApplicationListener {
public:
    explicit ConsoleListener(Console& console) : m_console(console) {}

    void Notify(const std::string& text, std::int32_t value) override
    {
        m_console.Print("listener", "Notify(\"" + text + "\", " + std::to_string(value) + ")");
    }

private:
    Console& m_console;
};

#endif  // CASHVIGIL_SAMPLE_CONSOLE_LISTENER_H
