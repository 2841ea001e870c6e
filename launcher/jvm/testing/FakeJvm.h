#ifndef CASHVIGIL_LAUNCHER_JVM_TESTING_FAKEJVM_H
#define CASHVIGIL_LAUNCHER_JVM_TESTING_FAKEJVM_H

#include <jni.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace launcher {

// A scripted stand-in for a JVM library, for tests of the launch. It offers a
// JNI_CreateJavaVM-compatible entry point (createJavaVM) and fills in only the
// JNI functions the launcher calls; every other slot of the function tables
// is null. The script says where the JVM fails; the record says what the
// launcher asked of it.
//
// One FakeJvm is "current" at a time (the newest constructed); the entry point
// works on it. Its JNI functions are thread-safe: a console-control relay
// calls in from another thread while main blocks.
class FakeJvm {
public:
    // The class the script calls the main class: every name but
    // "java/lang/String" is looked up with this outcome.
    enum class Lookup { Found, FailsWithException, FailsWithoutException };

    struct Script {
        jint createResult = JNI_OK;            // negative: creation fails
        // During creation, as HotSpot does when it refuses its options: the
        // text is printed through the "vfprintf" hook (to standard error
        // without one), then creation ends as createEnds says.
        std::string createPrints;
        enum class CreateEnds { Returns, CallsExitHook, CallsAbortHook };
        CreateEnds createEnds = CreateEnds::Returns;
        bool createLeavesException = false;    // creation succeeds, exception pending
        Lookup mainClass = Lookup::Found;
        Lookup mainMethod = Lookup::Found;     // GetStaticMethodID of "main"
        bool arrayCreationFails = false;       // NewObjectArray returns null
        bool newStringLeavesException = false; // NewString leaves an exception pending
        bool mainThrows = false;               // exception pending after main
        bool mainBlocksUntilInitiateExit = false;
        bool mainBlocksUntilReleased = false;  // releaseMain() ends it
        bool initiateExitMissing = false;      // lookup fails with an exception pending
        bool attachFails = false;              // AttachCurrentThread returns JNI_ERR
        // DetachCurrentThread counts the detach, then blocks until
        // releaseDetach(), as HotSpot may leave a thread that detaches while
        // the JVM is being destroyed.
        bool detachBlocksUntilReleased = false;
        // When above 1, each initiateExit call waits until this many calls
        // are inside it at once (relays that cannot overlap miss it).
        std::size_t initiateExitRendezvous = 0;
        // Called by DestroyJavaVM with the options the JVM was created
        // with, as a JVM does its work at its end (writing an archive).
        std::function<void(const std::vector<std::string>& options)> atDestroy;
    };

    struct StaticMethodLookup {
        std::string name;
        std::string signature;
        bool operator==(const StaticMethodLookup& other) const {
            return name == other.name && signature == other.signature;
        }
    };

    struct Record {
        bool created = false;
        jint initArgsVersion = 0;
        jboolean ignoreUnrecognized = JNI_TRUE;
        std::vector<std::string> options;      // the hooks not among them
        std::vector<std::string> hooks;        // "vfprintf", "exit", "abort" given
        std::vector<std::string> findClassNames;
        std::vector<StaticMethodLookup> staticMethodLookups;
        std::vector<std::u16string> mainArguments;
        int mainCalls = 0;
        std::vector<jint> initiateExitValues;
        int rendezvousMissed = 0;
        int attaches = 0;
        int detaches = 0;
        int exceptionDescribes = 0;
        int destroys = 0;
        // JNI calls that reached the JVM after DestroyJavaVM (a real JVM,
        // destroyed and unloaded, would crash on them).
        int callsAfterDestroy = 0;
        // Every JNI call by name, in order.
        std::vector<std::string> calls;
    };

    FakeJvm();
    explicit FakeJvm(Script script);
    FakeJvm(const FakeJvm&) = delete;
    FakeJvm& operator=(const FakeJvm&) = delete;
    ~FakeJvm();

    // JNI_CreateJavaVM for the current FakeJvm; JNI_ERR when there is none.
    static jint JNICALL createJavaVM(JavaVM** vm, void** env, void* args);
    static FakeJvm* current();

    // A copy of what has been recorded so far.
    Record record() const;

    // Waits until main has been called; false when the time ran out. With
    // mainBlocksUntilInitiateExit, main then runs until initiateExit is
    // called or the test releases it.
    bool waitUntilMainRunning(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void releaseMain();
    void releaseDetach();

    // What the fake hands out as JNI objects.
    struct Object {
        enum class Kind { Class, String, Array, Throwable };
        Kind kind = Kind::Class;
        std::u16string text;            // strings
        std::vector<Object*> elements;  // arrays
    };

    // A JNIEnv together with its JVM and its thread's pending exception.
    struct EnvBlock {
        JNIEnv env;
        FakeJvm* owner;
        bool exceptionPending;
    };

    struct VmBlock {
        JavaVM vm;
        FakeJvm* owner;
    };

    // Called by the function tables.
    jint create(JavaVM** vm, void** env, void* args);
    // Prints through the "vfprintf" hook, or to standard error without one.
    static void printThrough(jint(JNICALL* hook)(FILE*, const char*, va_list), const char* format, ...);
    jint destroy();
    jint attach(void** env);
    jint detach();
    jclass findClass(EnvBlock& env, const char* name);
    jthrowable exceptionOccurred(EnvBlock& env);
    void exceptionDescribe(EnvBlock& env);
    void exceptionClear(EnvBlock& env);
    jmethodID getStaticMethodId(EnvBlock& env, const char* name, const char* signature);
    jstring newStringUtf(const char* utf);
    jstring newString(EnvBlock& env, const jchar* chars, jsize length);
    jobjectArray newObjectArray(jsize length, jobject initial);
    void setObjectArrayElement(jobjectArray array, jsize index, jobject value);
    void callStaticVoidMethod(EnvBlock& env, jmethodID method, va_list args);

private:
    void enter(const char* call);  // records a call; lock held
    Object* newObject();           // lock held

    const Script m_script;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Record m_record;
    bool m_destroyed = false;
    bool m_mainReleased = false;
    bool m_detachReleased = false;
    VmBlock m_vm;
    std::deque<std::unique_ptr<EnvBlock>> m_envs;  // [0]: the creating thread
    std::deque<Object> m_objects;
};

}  // namespace launcher

#endif
