// Test helper: an application object over the recording engine, with a way
// to hand everything pending to the engine at once instead of after the
// notifier's second (IsDbConnected delivers pending changes first).
#ifndef CASHVIGIL_SDK_APPLICATION_FIXTURE_H
#define CASHVIGIL_SDK_APPLICATION_FIXTURE_H

#include "NarrowText.h"
#include "PosApplicationImpl.h"
#include "RecordingEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ApplicationFixture : public ::testing::Test {
protected:
    ApplicationFixture() : app(std::make_unique<PosApplicationImpl>()), engine(RecordingEngine::Latest()) {}
    ~ApplicationFixture() override
    {
        app.reset();
        RecordingEngine::SetShutdownHook(nullptr);
    }

    // The update calls the engine received for what was stored since the
    // last Flush.
    std::vector<std::string> Flush()
    {
        app->IsDbConnected();
        return engine->TakeUpdates();
    }

    // The records and outputs as the engine finds them through its configurer.
    Orvane::DelegatedApplicationConfigurer& Storage() { return engine->Configurer(); }
    Orvane::UiConfiguration Display() { return Storage().GetUiConfiguration(u"theOnlyUi"); }
    // The channel's camera manipulator, from its stored record (stored at its
    // first changed setting).
    Orvane::CameraManipulator* CameraOutputOf(const PosChannel* channel)
    {
        return Storage().GetChannelConfiguration(NarrowText::ToUnicode(channel->GetName())).cameraManipulator;
    }
    // The channel's monitor manipulator, from its entry in the display record.
    Orvane::MonitorManipulator* MonitorOutputOf(const PosChannel* channel)
    {
        const icu::UnicodeString identifier = NarrowText::ToUnicode(channel->GetName());
        for (const Orvane::UiChannelEntry& entry : Display().channels) {
            if (entry.identifier == identifier) {
                return entry.monitorManipulator;
            }
        }
        return nullptr;
    }

    std::unique_ptr<PosApplicationImpl> app;
    RecordingEngine* engine;  // valid while `app` lives
};

#endif  // CASHVIGIL_SDK_APPLICATION_FIXTURE_H
