// Helper program of EntryPoints_test: calls ShutdownPosApplication with
// things around that would show if anything ran after it: an atexit handler
// and a static object's destructor. Every line is flushed at once, so that
// only what ran shows, whatever the ending does to buffers.
//   shutdown_probe live|null
#include "cashvigil_sdk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Say(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

struct StaticWitness {
    ~StaticWitness() { Say("static destructor ran\n"); }
};
StaticWitness g_witness;

void AtExit()
{
    Say("atexit handler ran\n");
}

class SilentCamera final : public VidarraCamera {
public:
    bool HostOperation0() override { return true; }
    bool OnPosText(std::int64_t, const std::string&) override { return true; }
    bool OnPosReset() override { return true; }
    bool HostOperation3() override { return true; }
    bool OnPosCode(std::int32_t) override { return true; }
    bool OnMonitorTrigger() override { return true; }
    bool OnMonitorTime(std::int64_t) override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    std::atexit(AtExit);
    PosApplication* application = nullptr;
    SilentCamera camera;
    if (argc > 1 && std::strcmp(argv[1], "live") == 0) {
        application = CreatePosApplication(0);
        PosChannel* const channel = application->GetChannel("probe");
        SubscribeVidarraCamera(&camera, channel);
        channel->SetEnabled(true);  // an announcement is pending in the worker
    }
    Say("shutting down\n");
    ShutdownPosApplication(application);
}
