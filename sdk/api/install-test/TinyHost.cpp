// The smallest host: made against the installed header and library only.
#include <cashvigil_sdk.h>

#include <cstdio>
#include <memory>

namespace {

class Camera final : public VidarraCamera {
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

int main()
{
    Camera camera;
    const std::unique_ptr<PosApplication> app(CreatePosApplication(0));
    const std::size_t kinds = app->GetPosKinds().size();
    PosChannel* const channel = app->GetChannel("desk");
    SubscribeVidarraCamera(&camera, channel);
    channel->SetPosKind(app->GetPosKinds().front());
    channel->SetEnabled(true);
    UnSubscribeVidarraCamera(&camera, channel);
    const bool ok = kinds == 10 && channel->GetName() == "desk";
    std::printf("tiny host: %s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}
