// Test helper: an engine application whose behaviour a test scripts, and
// which records every call it receives with its thread and time.
#ifndef CASHVIGIL_SCRIPTED_ENGINE_H
#define CASHVIGIL_SCRIPTED_ENGINE_H

#include "orvane_sdk.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedEngine final : public Orvane::Application {
public:
    using Clock = std::chrono::steady_clock;
    enum class Kind { Log, Channel, Ui, Question, UiValues, State };

    struct Call {
        Kind kind;
        std::string identifier;  // UTF-8
        std::thread::id thread;
        Clock::time_point at;
    };

    // Runs inside every call, after it is recorded and before it answers:
    // may read records, wait at a gate, or throw.
    using Hook = std::function<void(Kind, const icu::UnicodeString&)>;

    void SetHook(Hook hook);
    void SetAnswer(bool connected);
    // IsDbConnected takes this long before it answers.
    void SetAnswerDelay(std::chrono::milliseconds delay);

    std::vector<Call> Calls() const;
    // Calls of the update kinds only, as "L:id", "C:id", "U:id".
    std::vector<std::string> Updates() const;
    // Waits until at least `count` calls were recorded; false after `limit`.
    bool WaitForCalls(std::size_t count, std::chrono::milliseconds limit) const;

    void UpdateChannel(const icu::UnicodeString& identifier) override;
    void UpdateLog(const icu::UnicodeString& identifier) override;
    void UpdateUi(const icu::UnicodeString& identifier) override;
    bool IsDbConnected(const icu::UnicodeString& logIdentifier) override;
    void SetUiValues(std::int32_t first, std::int32_t second) override;
    std::int32_t GetState() override;

private:
    void Receive(Kind kind, const icu::UnicodeString& identifier);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    std::vector<Call> m_calls;
    Hook m_hook;
    bool m_answer = true;
    std::chrono::milliseconds m_answerDelay{0};
};

#endif  // CASHVIGIL_SCRIPTED_ENGINE_H
