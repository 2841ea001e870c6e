// A "camera" of the sample host: prints everything the SDK passes to it.
#ifndef CASHVIGIL_SAMPLE_CONSOLE_CAMERA_H
#define CASHVIGIL_SAMPLE_CONSOLE_CAMERA_H

#include "Console.h"
#include "cashvigil_sdk.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

class ConsoleCamera final : public VidarraCamera {
public:
    ConsoleCamera(Console& console, std::string name);

    bool HostOperation0() override { return true; }  // the host's own; the SDK never calls it
    bool OnPosText(std::int64_t time, const std::string& utf8Text) override;
    bool OnPosReset() override;
    bool HostOperation3() override { return true; }  // the host's own; the SDK never calls it
    bool OnPosCode(std::int32_t code) override;
    bool OnMonitorTrigger() override;
    bool OnMonitorTime(std::int64_t time) override;

    // Waits until `count` texts have arrived; false after `limit`.
    bool WaitForTexts(std::size_t count, std::chrono::milliseconds limit);

private:
    Console& m_console;
    const std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::size_t m_texts = 0;
};

#endif  // CASHVIGIL_SAMPLE_CONSOLE_CAMERA_H
