// Fuzzes SendText's conversion of the engine's UTF-16 text to the UTF-8 the
// cameras receive, through a camera manipulator with two cameras. The input
// is eight bytes of engine time, then UTF-16 units (two bytes each, low
// first): NULs, unpaired surrogates and every plane included.
//
// Checked for every input, against an encoder written here from the UTF-8
// definition (the model):
// - a text with an unpaired surrogate reaches no camera;
// - any other text reaches both cameras, in order, as the model's UTF-8 of
//   the units before the first U+0000, with the time x 1000 (wrapping);
// - Utf8Text::Convert agrees with what the cameras got.
#include "CameraManipulatorImpl.h"
#include "Utf8Text.h"

#include <unicode/utf16.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "utf8 text: %s\n", what);
    std::abort();
}

struct Received {
    const VidarraCamera* camera;
    std::int64_t time;
    std::string text;
};

class Camera final : public VidarraCamera {
public:
    explicit Camera(std::vector<Received>& log) : m_log(log) {}
    bool HostOperation0() override { return true; }
    bool OnPosText(std::int64_t time, const std::string& text) override
    {
        m_log.push_back({this, time, text});
        return true;
    }
    bool OnPosReset() override { return true; }
    bool HostOperation3() override { return true; }
    bool OnPosCode(std::int32_t) override { return true; }
    bool OnMonitorTrigger() override { return true; }
    bool OnMonitorTime(std::int64_t) override { return true; }

private:
    std::vector<Received>& m_log;
};

void Append(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The model: false for an unpaired surrogate anywhere in the text (the
// whole text is converted before it is cut); else the UTF-8 up to U+0000.
bool Model(const std::vector<char16_t>& units, std::string& utf8)
{
    bool cut = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if (U16_IS_LEAD(c) && i + 1 < units.size() && U16_IS_TRAIL(units[i + 1])) {
            c = static_cast<std::uint32_t>(U16_GET_SUPPLEMENTARY(c, units[i + 1]));
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            return false;
        }
        if (c == 0) {
            cut = true;
        }
        if (!cut) {
            Append(utf8, c);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t rawTime = 0;
    std::size_t at = 0;
    for (; at < 8 && at < size; ++at) {
        rawTime |= static_cast<std::uint64_t>(data[at]) << (8 * at);
    }
    std::vector<char16_t> units;
    for (; at + 1 < size; at += 2) {
        units.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
    }
    const icu::UnicodeString text(units.data(), static_cast<std::int32_t>(units.size()));

    std::string expected;
    const bool converts = Model(units, expected);
    std::string converted;
    if (Utf8Text::Convert(text, converted) != converts || (converts && converted != expected)) {
        Fail("Utf8Text::Convert differs from the model");
    }

    std::vector<Received> log;
    Camera first(log);
    Camera second(log);
    CameraManipulatorImpl manipulator;
    manipulator.AddCamera(&first);
    manipulator.AddCamera(&second);
    const auto time = static_cast<std::int64_t>(rawTime);
    manipulator.SendText(time, text);
    if (!converts) {
        if (!log.empty()) {
            Fail("a text with an unpaired surrogate reached a camera");
        }
        return 0;
    }
    const auto hostTime = static_cast<std::int64_t>(rawTime * 1000u);
    if (log.size() != 2 || log[0].camera != &first || log[1].camera != &second) {
        Fail("not both cameras, in order");
    }
    for (const Received& received : log) {
        if (received.time != hostTime || received.text != expected) {
            Fail("a camera got another text or time");
        }
    }
    return 0;
}
