// Fuzzes the C face's text inputs over the recording engine, one application
// per input. The input is a list of steps, each an operation byte, a length
// byte and that many bytes of text:
//   0 cashvigil_application_channel(text)   1 set_source(text) on the latest channel
//   2 set_kind(text) on the latest channel  3 set_log_settings(text in every field)
//   4 remove the latest channel
//
// Checked against a strict UTF-8 check of our own (the default converter is
// UTF-8 here, so every well-formed text can be held):
// - a call with a text succeeds exactly when the text is well-formed UTF-8,
//   and is refused with CASHVIGIL_INVALID_UTF8 otherwise;
// - a channel's name reads back byte for byte, and asking for it again gives
//   the same handle; a removed channel's handle is refused.
#include "RecordingEngine.h"
#include "cashvigil_sdk_c.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "C face texts: %s (%s)\n", what, cashvigil_last_error());
    std::abort();
}

// Well-formed UTF-8 as the Unicode standard's table of byte sequences has it.
bool WellFormed(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        std::size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (extra >= size - i) {
            return false;  // cut short
        }
        if (bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k <= extra; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

void Expect(cashvigil_status status, bool wellFormed)
{
    if (status != (wellFormed ? CASHVIGIL_OK : CASHVIGIL_INVALID_UTF8)) {
        Fail(wellFormed ? "well-formed text refused" : "ill-formed text accepted");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ucnv_setDefaultName("UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cashvigil_application* app = nullptr;
    if (cashvigil_application_create(&app) != CASHVIGIL_OK) {
        Fail("no application");
    }
    std::vector<std::pair<std::string, cashvigil_channel*>> channels;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t operation = data[at] % 5;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::string text(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;
        const bool wellFormed = WellFormed(text);
        cashvigil_channel* const latest = channels.empty() ? nullptr : channels.back().second;
        switch (operation) {
        case 0: {
            cashvigil_channel* channel = nullptr;
            Expect(cashvigil_application_channel(app, text.data(), text.size(), &channel), wellFormed);
            if (!wellFormed) {
                break;
            }
            const auto known = std::find_if(channels.begin(), channels.end(),
                                            [&](const auto& entry) { return entry.first == text; });
            if (known != channels.end() ? known->second != channel
                                        : std::any_of(channels.begin(), channels.end(),
                                                      [&](const auto& entry) { return entry.second == channel; })) {
                Fail("a name's handle is not its own");
            }
            std::string name(text.size() + 1, '\0');
            std::size_t nameLength = 0;
            if (cashvigil_channel_name(channel, &name[0], name.size(), &nameLength) != CASHVIGIL_OK
                || name.compare(0, nameLength, text) != 0 || nameLength != text.size()) {
                Fail("the name does not read back");
            }
            if (known == channels.end()) {
                channels.emplace_back(text, channel);
            }
            break;
        }
        case 1:
            if (latest != nullptr) {
                Expect(cashvigil_channel_set_source(latest, text.data(), text.size()), wellFormed);
            }
            break;
        case 2:
            if (latest != nullptr) {
                Expect(cashvigil_channel_set_kind(latest, text.data(), text.size()), wellFormed);
            }
            break;
        case 3: {
            cashvigil_log_settings settings{};
            settings.db_server = settings.db_name = settings.db_user = settings.db_password = text.data();
            settings.db_server_length = settings.db_name_length = settings.db_user_length =
                settings.db_password_length = text.size();
            Expect(cashvigil_application_set_log_settings(app, &settings), wellFormed);
            break;
        }
        default:
            if (latest != nullptr) {
                if (cashvigil_channel_remove(latest) != CASHVIGIL_OK
                    || cashvigil_channel_set_enabled(latest, 1) != CASHVIGIL_BAD_HANDLE) {
                    Fail("removal");
                }
                channels.pop_back();
            }
            break;
        }
    }
    if (cashvigil_application_destroy(app) != CASHVIGIL_OK) {
        Fail("destruction");
    }
    return 0;
}
