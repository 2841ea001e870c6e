/*
 * Passes each report to the host's C function as UTF-8, catching what the conversion or the
 * function throws.
 */
#include "CListener.h"

#include "CText.h"
#include "CallbackScope.h"
#include "LibraryLog.h"

void CListener::Notify(const std::string& text, const std::int32_t value)
{
    const CallbackScope scope;
    try {
        const std::string utf8 = CText::FromNarrow(text);
        // The pointer is into a local string, so it dies when Notify returns.
        m_notify(m_user, utf8.c_str(), utf8.size(), value);
    } catch (...) {
        LibraryLog::ReportCaught(LibraryLog::Level::Warning, "listener", "A listener threw");
    }
}
