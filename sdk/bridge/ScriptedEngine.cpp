#include "ScriptedEngine.h"

#include <utility>

void ScriptedEngine::SetHook(Hook hook)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_hook = std::move(hook);
}

void ScriptedEngine::SetAnswer(const bool connected)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_answer = connected;
}

void ScriptedEngine::SetAnswerDelay(const std::chrono::milliseconds delay)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_answerDelay = delay;
}

std::vector<ScriptedEngine::Call> ScriptedEngine::Calls() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_calls;
}

std::vector<std::string> ScriptedEngine::Updates() const
{
    std::vector<std::string> updates;
    for (const Call& call : Calls()) {
        switch (call.kind) {
        case Kind::Log: updates.push_back("L:" + call.identifier); break;
        case Kind::Channel: updates.push_back("C:" + call.identifier); break;
        case Kind::Ui: updates.push_back("U:" + call.identifier); break;
        default: break;
        }
    }
    return updates;
}

bool ScriptedEngine::WaitForCalls(const std::size_t count, const std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_recorded.wait_for(lock, limit, [&] { return m_calls.size() >= count; });
}

void ScriptedEngine::UpdateChannel(const icu::UnicodeString& identifier)
{
    Receive(Kind::Channel, identifier);
}

void ScriptedEngine::UpdateLog(const icu::UnicodeString& identifier)
{
    Receive(Kind::Log, identifier);
}

void ScriptedEngine::UpdateUi(const icu::UnicodeString& identifier)
{
    Receive(Kind::Ui, identifier);
}

bool ScriptedEngine::IsDbConnected(const icu::UnicodeString& logIdentifier)
{
    Receive(Kind::Question, logIdentifier);
    std::chrono::milliseconds delay{0};
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        delay = m_answerDelay;
    }
    std::this_thread::sleep_for(delay);  // the engine is slow, on purpose
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_answer;
}

void ScriptedEngine::SetUiValues(std::int32_t /*first*/, std::int32_t /*second*/)
{
    Receive(Kind::UiValues, icu::UnicodeString());
}

std::int32_t ScriptedEngine::GetState()
{
    Receive(Kind::State, icu::UnicodeString());
    return 7;
}

void ScriptedEngine::Receive(const Kind kind, const icu::UnicodeString& identifier)
{
    std::string utf8;
    identifier.toUTF8String(utf8);
    Hook hook;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_calls.push_back(Call{kind, utf8, std::this_thread::get_id(), Clock::now()});
        hook = m_hook;
    }
    m_recorded.notify_all();
    if (hook) {
        hook(kind, identifier);
    }
}
