#include "ConsoleCamera.h"

#include <utility>

ConsoleCamera::ConsoleCamera(Console& console, std::string name) : m_console(console), m_name(std::move(name)) {}

bool ConsoleCamera::OnPosText(std::int64_t time, const std::string& utf8Text)
{
    m_console.Print(m_name, "OnPosText  time " + std::to_string(time) + "  \"" + utf8Text + "\"");
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        ++m_texts;
    }
    m_arrived.notify_all();
    return true;
}

bool ConsoleCamera::OnPosReset()
{
    m_console.Print(m_name, "OnPosReset");
    return true;
}

bool ConsoleCamera::OnPosCode(std::int32_t code)
{
    m_console.Print(m_name, "OnPosCode  " + std::to_string(code));
    return true;
}

bool ConsoleCamera::OnMonitorTrigger()
{
    m_console.Print(m_name, "OnMonitorTrigger  (the monitor fired: a cancel event)");
    return true;
}

bool ConsoleCamera::OnMonitorTime(std::int64_t time)
{
    m_console.Print(m_name, "OnMonitorTime  " + std::to_string(time));
    return true;
}

bool ConsoleCamera::WaitForTexts(std::size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, limit, [this, count] { return m_texts >= count; });
}
