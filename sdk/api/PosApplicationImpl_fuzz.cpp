// Fuzzes the channel names and channel calls of one application object per
// input, over the recording engine. The input is a list of steps, each an
// operation byte, a length byte and that many bytes of text:
//   0 GetChannel(text)     1 SetPosSource(text) on the latest live channel
//   2 SetPosKind(text)     3 RemoveChannel of a live channel (chosen by the
//                            length), then of it again, then of a removed one
//
// Checked against a model of the live channels by name:
// - GetChannel returns the live channel of that name; a new name is either
//   refused with std::invalid_argument, exactly when ICU's C conversion
//   with the default converter does not give its bytes back, or makes a new
//   channel whose GetName is the name;
// - removing a channel twice, or a removed one, changes nothing;
// - at the end the display record lists the live channels in creation
//   order, with distinct identifiers, and the storage holds channel records
//   only for live channels.
#include "PosApplicationImpl.h"

#include "NarrowText.h"
#include "RecordingEngine.h"

#include "DefaultConverterModel.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "channel names: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One application per input: what an input makes, it also frees.
    auto app = std::make_unique<PosApplicationImpl>();
    Orvane::DelegatedApplicationConfigurer& storage = RecordingEngine::Latest()->Configurer();
    std::vector<std::pair<std::string, PosChannel*>> live;  // creation order
    std::vector<PosChannel*> removed;                        // compared only

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t operation = data[at] % 4;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::string text(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;

        const auto known = std::find_if(live.begin(), live.end(), [&](const auto& entry) { return entry.first == text; });
        switch (operation) {
        case 0: {
            PosChannel* channel = nullptr;
            try {
                channel = app->GetChannel(text);
            } catch (const std::invalid_argument&) {
                if (known != live.end() || sdktesting::ComesBackUnchanged(text)) {
                    Fail("a name that comes back was refused");
                }
                break;
            }
            if (known != live.end()) {
                if (channel != known->second) {
                    Fail("a live name gave another channel");
                }
                break;
            }
            if (!sdktesting::ComesBackUnchanged(text)) {
                Fail("a name that does not come back was accepted");
            }
            if (channel == nullptr || channel->GetName() != text) {
                Fail("the new channel does not carry its name");
            }
            live.emplace_back(text, channel);
            break;
        }
        case 1:
            if (!live.empty()) {
                live.back().second->SetPosSource(text);
            }
            break;
        case 2:
            if (!live.empty()) {
                live.back().second->SetPosKind(text);
            }
            break;
        default:
            if (!live.empty()) {
                const std::size_t index = length % live.size();
                PosChannel* const channel = live[index].second;
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
                app->RemoveChannel(channel);
                app->RemoveChannel(channel);  // removed before: ignored
                removed.push_back(channel);
            }
            if (!removed.empty()) {
                // Unless the address was given to a new channel meanwhile.
                PosChannel* const stale = removed[length % removed.size()];
                if (std::none_of(live.begin(), live.end(), [stale](const auto& entry) { return entry.second == stale; })) {
                    app->RemoveChannel(stale);
                }
            }
            break;
        }
    }

    const Orvane::UiConfiguration display = storage.GetUiConfiguration(u"theOnlyUi");
    if (display.channels.size() != live.size()) {
        Fail("the display does not list the live channels");
    }
    std::set<icu::UnicodeString> identifiers;
    std::size_t index = 0;
    for (const Orvane::UiChannelEntry& entry : display.channels) {
        if (entry.identifier != NarrowText::ToUnicode(live[index++].first) || !identifiers.insert(entry.identifier).second) {
            Fail("display entries out of order or sharing an identifier");
        }
    }
    for (const icu::UnicodeString& identifier : storage.ListChannels()) {
        if (identifiers.count(identifier) == 0) {
            Fail("a channel record outlived its channel");
        }
    }
    return 0;
}
