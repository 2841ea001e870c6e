#ifndef CASHVIGIL_LAUNCHER_PLATFORM_FAKE_APPENDCOUNTINGPLATFORM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_FAKE_APPENDCOUNTINGPLATFORM_H

#include <string>

#include "platform/PlatformWrapper.h"

namespace launcher {

// Counts the appends to files, for tests of what must write nothing.
class AppendCountingPlatform : public PlatformWrapper {
public:
    using PlatformWrapper::PlatformWrapper;

    bool appendToFile(const std::string& path, const std::string& text) override
    {
        ++m_appends;
        return PlatformWrapper::appendToFile(path, text);
    }

    int appends() const { return m_appends; }

private:
    int m_appends = 0;
};

}  // namespace launcher

#endif
