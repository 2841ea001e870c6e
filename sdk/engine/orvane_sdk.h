// The engine library orvane_sdk as cashvigil_sdk calls and implements it.
//
// Everything here except CreateApplication and ShutdownApplication is complete
// and inline, so an engine library defines only those two functions and
// cashvigil_sdk needs no other symbol from it. Identifiers and texts cross the
// boundary as ICU UnicodeString, by const reference; records cross by value.
// The order of the virtual operations and of the record fields is fixed by the
// engine: never reorder, insert or remove one.
#ifndef ORVANE_SDK_H
#define ORVANE_SDK_H

#include <unicode/unistr.h>

#include <cstdint>
#include <exception>
#include <list>
#include <map>

#if defined(_WIN32)
// The engine DLL exports its two functions. Callers declare them plainly: a
// call then goes through the import library's stub, which also lets a test
// link an engine of its own in their place.
#  if defined(ORVANE_SDK_BUILDING)
#    define ORVANE_SDK_API __declspec(dllexport)
#  else
#    define ORVANE_SDK_API
#  endif
#  define ORVANE_SDK_TYPE
#else
#  define ORVANE_SDK_API __attribute__((visibility("default")))
// Interfaces and exceptions keep one identity (vtable, type_info) across both
// libraries, also when either is built with hidden visibility.
#  define ORVANE_SDK_TYPE __attribute__((visibility("default")))
#endif

namespace Orvane {

// Output of one POS channel; found in ChannelConfiguration::cameraManipulator.
// The engine calls it from its own threads and never deletes it.
class ORVANE_SDK_TYPE CameraManipulator {
public:
    virtual void SendCode(std::int32_t code) = 0;
    virtual void SendText(std::int64_t time, const icu::UnicodeString& text) = 0;
    virtual void Reset() = 0;

protected:
    CameraManipulator() = default;
    CameraManipulator(const CameraManipulator&) = default;
    CameraManipulator& operator=(const CameraManipulator&) = default;
    ~CameraManipulator() = default;  // not deleted through this interface
};

// Monitor output of one POS channel; found in UiChannelEntry::monitorManipulator.
class ORVANE_SDK_TYPE MonitorManipulator {
public:
    virtual void Trigger() = 0;
    virtual void SendTime(std::int64_t time) = 0;

protected:
    MonitorManipulator() = default;
    MonitorManipulator(const MonitorManipulator&) = default;
    MonitorManipulator& operator=(const MonitorManipulator&) = default;
    ~MonitorManipulator() = default;  // not deleted through this interface
};

// One POS channel. Numbers and flags start at zero/false here; the system sets
// the values the engine reads before it stores the record.
struct ChannelConfiguration {
    icu::UnicodeString identifier;
    icu::UnicodeString name;
    icu::UnicodeString logIdentifier;
    icu::UnicodeString posKind;
    icu::UnicodeString posSource;
    bool enabled = false;
    bool flagA = false;
    std::map<icu::UnicodeString, icu::UnicodeString> parameters;
    std::list<icu::UnicodeString> changeEvents;
    std::list<icu::UnicodeString> cancelEvents;
    bool flagB = false;
    CameraManipulator* cameraManipulator = nullptr;  // not owned
};

// The event log ("theOnlyLog").
struct LogConfiguration {
    icu::UnicodeString identifier;
    icu::UnicodeString name;
    icu::UnicodeString dbServer;
    std::int16_t dbPort = 0;
    icu::UnicodeString dbName;
    icu::UnicodeString dbUser;
    icu::UnicodeString dbPassword;
    std::int16_t logOption = 0;
    icu::UnicodeString timeOfDay;
    std::int32_t logFlag = 0;
};

// One channel's part of the display settings.
struct UiChannelEntry {
    icu::UnicodeString identifier;
    icu::UnicodeString name;
    std::list<icu::UnicodeString> changeEvents;
    std::list<icu::UnicodeString> cancelEvents;
    MonitorManipulator* monitorManipulator = nullptr;  // not owned
};

// The display settings ("theOnlyUi").
struct UiConfiguration {
    icu::UnicodeString identifier;
    icu::UnicodeString name;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t option = 0;
    bool visible = false;
    bool flagC = false;
    std::int32_t valueA = 0;
    std::int32_t valueB = 0;
    std::list<UiChannelEntry> channels;
};

// The engine lost its connection; may come out of any engine operation.
class ORVANE_SDK_TYPE NotConnectedException : public std::exception {
public:
    const char* what() const noexcept override { return "Not connected."; }
};

// A configurer read named an identifier that is not held.
class ORVANE_SDK_TYPE UnknownIdentifierException : public std::exception {
public:
    const char* what() const noexcept override { return "Unknown identifier was specified."; }
};

// Where the engine reads its whole configuration; implemented by the system.
// The engine may call it from any thread once CreateApplication has it.
class ORVANE_SDK_TYPE DelegatedApplicationConfigurer {
public:
    virtual std::list<icu::UnicodeString> ListChannels() = 0;
    virtual std::list<icu::UnicodeString> ListLogs() = 0;
    virtual std::list<icu::UnicodeString> ListUis() = 0;
    // Copies of the record; an identifier not held throws UnknownIdentifierException.
    virtual ChannelConfiguration GetChannelConfiguration(const icu::UnicodeString& identifier) = 0;
    virtual LogConfiguration GetLogConfiguration(const icu::UnicodeString& identifier) = 0;
    virtual UiConfiguration GetUiConfiguration(const icu::UnicodeString& identifier) = 0;
    // A value for the host's listeners.
    virtual void Report(std::int32_t value) = 0;

protected:
    DelegatedApplicationConfigurer() = default;
    DelegatedApplicationConfigurer(const DelegatedApplicationConfigurer&) = default;
    DelegatedApplicationConfigurer& operator=(const DelegatedApplicationConfigurer&) = default;
    ~DelegatedApplicationConfigurer() = default;  // not deleted through this interface
};

// The engine's application: told which records changed, asked two questions.
class ORVANE_SDK_TYPE Application {
public:
    virtual ~Application() = default;
    virtual void UpdateChannel(const icu::UnicodeString& identifier) = 0;
    virtual void UpdateLog(const icu::UnicodeString& identifier) = 0;
    virtual void UpdateUi(const icu::UnicodeString& identifier) = 0;
    virtual bool IsDbConnected(const icu::UnicodeString& logIdentifier) = 0;
    virtual void SetUiValues(std::int32_t first, std::int32_t second) = 0;
    virtual std::int32_t GetState() = 0;

protected:
    Application() = default;
    Application(const Application&) = default;
    Application& operator=(const Application&) = default;
};

// Creates the engine application reading through `configurer`, which must
// outlive it. Called once per application object.
ORVANE_SDK_API Application* CreateApplication(DelegatedApplicationConfigurer* configurer);

// Ends an application made by CreateApplication; it calls nothing afterwards.
ORVANE_SDK_API void ShutdownApplication(Application* application);

}  // namespace Orvane

#endif  // ORVANE_SDK_H
