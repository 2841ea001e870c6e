/*
 * Turns exceptions at the C boundary into a status code and a message for LastError. Caught picks
 * the status by exception type and hands it to Refused, which records the text as "function:
 * reason" and returns that status. Misuse records its message directly and skips the log.
 */
#include "CallEdge.h"

#include "CFaceError.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace {

cashvigil_status Refused(const char* function, const cashvigil_status status, const char* text) noexcept
{
    try {
        const std::string message = std::string(function) + ": " + text;
        LastError::Set(message);
        // Asking for a buffer's length this way is no refusal.
        if (status != CASHVIGIL_BUFFER_TOO_SMALL) {
            LibraryLog::Report(LibraryLog::Level::Warning, "c-face", message);
        }
    } catch (...) {
        // A throw while building or logging the message ends here, and the status is still
        // returned.
        LastError::Set("Out of memory.");
    }
    return status;
}

}  // namespace

cashvigil_status CallEdge::Misuse(const char* function) noexcept
{
    // Not logged: the log's sink may be the caller.
    try {
        LastError::Set(std::string(function) + ": called from inside a callback of the library.");
    } catch (...) {
        LastError::Set("Out of memory.");
    }
    return CASHVIGIL_MISUSE;
}

cashvigil_status CallEdge::Caught(const char* function) noexcept
{
    try {
        // Rethrows the exception being handled, so Caught must run inside a catch block; with none
        // active this calls std::terminate.
        throw;
    } catch (const CFaceError& error) {
        return Refused(function, error.Status(), error.what());
    } catch (const std::bad_alloc&) {
        // The specific standard types must stay above std::exception, their base, or they would
        // come out as CASHVIGIL_ENGINE_ERROR.
        return Refused(function, CASHVIGIL_OUT_OF_MEMORY, "Out of memory.");
    } catch (const std::invalid_argument& error) {
        return Refused(function, CASHVIGIL_INVALID_ARGUMENT, error.what());
    } catch (const std::length_error& error) {
        return Refused(function, CASHVIGIL_INVALID_ARGUMENT, error.what());
    } catch (const std::exception& error) {
        // The library throws only the kinds above: the rest is the engine's.
        return Refused(function, CASHVIGIL_ENGINE_ERROR, error.what());
    } catch (...) {
        return Refused(function, CASHVIGIL_ENGINE_ERROR, "The engine threw an exception of unknown type.");
    }
}
