// cashvigil_sdk: the declarations a video host builds against.
//
// Everything a host needs is in this one header; it includes no header of the
// engine library, of ACE or of ICU. The order of the virtual operations of
// every interface below is part of the library's binary interface: never
// reorder, insert or remove one. docs/sdk-integration.md is the guide.
//
// Threads: the host calls the operations of PosApplication and PosChannel and
// the four functions below one at a time (from any thread, never from two at
// once). The library calls VidarraCamera and PosApplicationListener on the
// engine's threads.
//
// Texts the host hands in and gets back are narrow texts in the code page of
// ICU's default converter (the ANSI code page on Windows, UTF-8 on Debian);
// the names of GetPosKinds are Windows-1251 bytes on every system.
//
// Misuse: a null pointer where an object must be passed (a camera, a
// channel, a listener) throws std::invalid_argument at the call and changes
// nothing. Any call on a channel after its RemoveChannel, or on anything
// after the application's deletion, is the host's fault (its memory is gone).
// docs/sdk-integration.md has the whole table of bad input.
#ifndef CASHVIGIL_SDK_H
#define CASHVIGIL_SDK_H

#include <cstdint>
#include <list>
#include <string>

// The one place that decides what the library exports: the library is built
// with CASHVIGIL_SDK_BUILDING defined and everything else hidden.
#if defined(_WIN32)
#  if defined(CASHVIGIL_SDK_BUILDING)
#    define CASHVIGIL_SDK_API __declspec(dllexport)
#  else
#    define CASHVIGIL_SDK_API __declspec(dllimport)
#  endif
#else
#  define CASHVIGIL_SDK_API __attribute__((visibility("default")))
#endif

// Implemented by the host and registered through the application object.
// Notify is called on one of the engine's threads, always with an empty text;
// the library never deletes a listener, so Notify is the only virtual
// operation (slot 0) and the destructor is not virtual.
class CASHVIGIL_SDK_API PosApplicationListener {
public:
    virtual void Notify(const std::string& text, std::int32_t value) = 0;

protected:
    ~PosApplicationListener() = default;
    PosApplicationListener() = default;
    PosApplicationListener(const PosApplicationListener&) = default;
    PosApplicationListener& operator=(const PosApplicationListener&) = default;
};

// A camera of the host, subscribed to POS channels with SubscribeVidarraCamera.
// The host implements and owns it; the library only calls it, on the engine's
// threads, while holding the lock of the channel output that calls (so an
// operation must not subscribe or unsubscribe cameras itself). The library
// ignores every result and never deletes a camera. A camera must stay valid
// as long as it is subscribed to any channel.
class CASHVIGIL_SDK_API VidarraCamera {
public:
    // Slot 0: the host's own; the library never calls it.
    virtual bool HostOperation0() = 0;
    // One line of POS text, in UTF-8; `time` is the engine's time x 1000.
    virtual bool OnPosText(std::int64_t time, const std::string& utf8Text) = 0;
    // The engine cleared what it showed for the channel.
    virtual bool OnPosReset() = 0;
    // Slot 3: the host's own; the library never calls it.
    virtual bool HostOperation3() = 0;
    // A code from the engine, passed on unchanged.
    virtual bool OnPosCode(std::int32_t code) = 0;
    // The monitor of the channel fired (for example on a cancelled sale).
    virtual bool OnMonitorTrigger() = 0;
    // A monitor time; the engine's time x 1000.
    virtual bool OnMonitorTime(std::int64_t time) = 0;

protected:
    ~VidarraCamera() = default;
    VidarraCamera() = default;
    VidarraCamera(const VidarraCamera&) = default;
    VidarraCamera& operator=(const VidarraCamera&) = default;
};

// One cash desk. Made and owned by the application object (GetChannel); the
// host borrows the pointer until RemoveChannel or the application's deletion,
// and never deletes it itself. A setter that finds its value unchanged does
// nothing; a change reaches the engine about one second after the last change.
// Setters never wait for the engine.
class CASHVIGIL_SDK_API PosChannel {
public:
    virtual ~PosChannel() = default;
    // The name given to GetChannel; valid as long as the channel lives.
    virtual const std::string& GetName() const = 0;
    // Where the engine reads the desk's POS data from (the engine's format).
    virtual void SetPosSource(const std::string& source) = 0;
    // A new channel starts disabled.
    virtual void SetEnabled(bool enabled) = 0;
    // One of the names of GetPosKinds (Windows-1251 bytes); other texts are
    // passed to the engine as they are.
    virtual void SetPosKind(const std::string& posKindName) = 0;

protected:
    PosChannel() = default;
    PosChannel(const PosChannel&) = default;
    PosChannel& operator=(const PosChannel&) = default;
};

// Settings of the engine's event database, filled by the host.
struct PosLogSettings {
    std::string dbServer;
    std::string dbName;
    std::string dbUser;
    std::string dbPassword;
    std::int16_t dbPort = 0;
    std::int32_t logOption = 0;  // only the low 16 bits reach the engine
};

// The application object: made by CreatePosApplication, deleted by the host
// through this class's virtual destructor (which shuts the engine down and
// frees every channel), or left to ShutdownPosApplication.
class CASHVIGIL_SDK_API PosApplication {
public:
    PosApplication();
    PosApplication(const PosApplication& other);             // copies nothing
    PosApplication& operator=(const PosApplication& other);  // copies nothing
    virtual ~PosApplication();

    // Replaces the log settings as a whole (every call reaches the engine).
    virtual void SetLogSettings(const PosLogSettings& settings) = 0;
    // Hands pending changes to the engine, then asks it; blocks for at most
    // three seconds (also when the engine is busy with an earlier delivery or
    // question) and answers false when the engine did not answer in time.
    virtual bool IsDbConnected() = 0;
    // Deletes a live channel this application made; `channel` is invalid
    // afterwards. Null throws std::invalid_argument; a pointer that is not a
    // live channel of this application (removed before, another
    // application's) is ignored and nothing is touched.
    virtual void RemoveChannel(PosChannel* channel) = 0;
    // Passed to the engine at once, and kept in the display settings.
    virtual void SetUiValues(std::int32_t first, std::int32_t second) = 0;
    virtual void SetVisible(bool visible) = 0;
    // The ten POS kind names, Windows-1251 bytes, in byte order.
    virtual std::list<std::string> GetPosKinds() = 0;
    // The live channel of that name (compared byte for byte), or a new one.
    // A new name must be valid text in the code page: one that would not come
    // back from GetName byte for byte (on Debian any name that is not UTF-8)
    // throws std::invalid_argument, and nothing is made.
    virtual PosChannel* GetChannel(const std::string& name) = 0;
    // The engine's state value, unchanged.
    virtual std::int32_t GetState() = 0;
    // Listeners are called on the engine's threads; a listener added twice
    // is called twice. The library never deletes a listener. Null throws
    // std::invalid_argument.
    virtual void AddListener(PosApplicationListener* listener) = 0;
    virtual void RemoveListener(PosApplicationListener* listener) = 0;
};

// Makes an independent application object with its own engine application.
// The argument is not used. Throws std::bad_alloc, or what the engine throws.
CASHVIGIL_SDK_API PosApplication* CreatePosApplication(short reserved);

// Ends the host process at once with exit code 0: no destructor, no exit
// handler, no engine shut-down runs. The argument is not looked at.
[[noreturn]] CASHVIGIL_SDK_API void ShutdownPosApplication(PosApplication* application);

// Puts `camera` into both outputs of `channel` (texts, codes, resets; monitor
// triggers and times), at the end, at most once. `channel` must be live. A
// null camera or channel throws std::invalid_argument.
CASHVIGIL_SDK_API void SubscribeVidarraCamera(VidarraCamera* camera, PosChannel* channel);

// Takes `camera` out of both outputs of `channel`; the others keep their order.
// A null camera or channel throws std::invalid_argument.
CASHVIGIL_SDK_API void UnSubscribeVidarraCamera(VidarraCamera* camera, PosChannel* channel);

#endif  // CASHVIGIL_SDK_H
