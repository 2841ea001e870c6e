#include "jvm/testing/FakeJvm.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace launcher {

namespace {

FakeJvm* g_current = nullptr;

// Method ids are the addresses of these tags.
char g_mainMethodTag;
char g_initiateExitTag;

// DestroyJavaVM waits for attached threads to detach, as a real JVM waits for
// its non-daemon threads; a test that leaves a thread attached must not hang.
constexpr std::chrono::seconds kDestroyPatience{30};
constexpr std::chrono::seconds kRendezvousPatience{10};

FakeJvm::EnvBlock& block(JNIEnv* env) { return *reinterpret_cast<FakeJvm::EnvBlock*>(env); }
FakeJvm& owner(JavaVM* vm) { return *reinterpret_cast<FakeJvm::VmBlock*>(vm)->owner; }

jint JNICALL destroyJavaVM(JavaVM* vm) { return owner(vm).destroy(); }
jint JNICALL attachCurrentThread(JavaVM* vm, void** env, void*) { return owner(vm).attach(env); }
jint JNICALL detachCurrentThread(JavaVM* vm) { return owner(vm).detach(); }

jclass JNICALL findClass(JNIEnv* env, const char* name) {
    return block(env).owner->findClass(block(env), name);
}
jthrowable JNICALL exceptionOccurred(JNIEnv* env) {
    return block(env).owner->exceptionOccurred(block(env));
}
void JNICALL exceptionDescribe(JNIEnv* env) { block(env).owner->exceptionDescribe(block(env)); }
void JNICALL exceptionClear(JNIEnv* env) { block(env).owner->exceptionClear(block(env)); }
jmethodID JNICALL getStaticMethodId(JNIEnv* env, jclass, const char* name, const char* sig) {
    return block(env).owner->getStaticMethodId(block(env), name, sig);
}
jstring JNICALL newStringUtf(JNIEnv* env, const char* utf) {
    return block(env).owner->newStringUtf(utf);
}
jstring JNICALL newString(JNIEnv* env, const jchar* chars, jsize length) {
    return block(env).owner->newString(block(env), chars, length);
}
jobjectArray JNICALL newObjectArray(JNIEnv* env, jsize length, jclass, jobject initial) {
    return block(env).owner->newObjectArray(length, initial);
}
void JNICALL setObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index, jobject value) {
    block(env).owner->setObjectArrayElement(array, index, value);
}
void JNICALL callStaticVoidMethodV(JNIEnv* env, jclass, jmethodID method, va_list args) {
    block(env).owner->callStaticVoidMethod(block(env), method, args);
}

JNIInvokeInterface_ makeInvokeInterface() {
    JNIInvokeInterface_ table{};
    table.DestroyJavaVM = destroyJavaVM;
    table.AttachCurrentThread = attachCurrentThread;
    table.DetachCurrentThread = detachCurrentThread;
    return table;
}

JNINativeInterface_ makeNativeInterface() {
    JNINativeInterface_ table{};
    table.FindClass = findClass;
    table.ExceptionOccurred = exceptionOccurred;
    table.ExceptionDescribe = exceptionDescribe;
    table.ExceptionClear = exceptionClear;
    table.GetStaticMethodID = getStaticMethodId;
    table.NewStringUTF = newStringUtf;
    table.NewString = newString;
    table.NewObjectArray = newObjectArray;
    table.SetObjectArrayElement = setObjectArrayElement;
    // The C++ wrapper CallStaticVoidMethod(...) goes through the V variant.
    table.CallStaticVoidMethodV = callStaticVoidMethodV;
    return table;
}

const JNIInvokeInterface_ g_invokeInterface = makeInvokeInterface();
const JNINativeInterface_ g_nativeInterface = makeNativeInterface();

FakeJvm::Object* object(jobject handle) { return reinterpret_cast<FakeJvm::Object*>(handle); }

}  // namespace

FakeJvm::FakeJvm() : FakeJvm(Script()) {}

FakeJvm::FakeJvm(Script script) : m_script(script) {
    m_vm.vm.functions = &g_invokeInterface;
    m_vm.owner = this;
    g_current = this;
}

FakeJvm::~FakeJvm() {
    if (g_current == this) g_current = nullptr;
}

jint JNICALL FakeJvm::createJavaVM(JavaVM** vm, void** env, void* args) {
    if (g_current == nullptr) return JNI_ERR;
    return g_current->create(vm, env, args);
}

FakeJvm* FakeJvm::current() { return g_current; }

FakeJvm::Record FakeJvm::record() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_record;
}

bool FakeJvm::waitUntilMainRunning(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_record.mainCalls > 0; });
}

void FakeJvm::releaseMain() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_mainReleased = true;
    m_changed.notify_all();
}

void FakeJvm::enter(const char* call) {
    m_record.calls.emplace_back(call);
    if (m_destroyed) ++m_record.callsAfterDestroy;
}

FakeJvm::Object* FakeJvm::newObject() { return &m_objects.emplace_back(); }

jint FakeJvm::create(JavaVM** vm, void** env, void* args) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("JNI_CreateJavaVM");
    const auto* initArgs = static_cast<const JavaVMInitArgs*>(args);
    m_record.initArgsVersion = initArgs->version;
    m_record.ignoreUnrecognized = initArgs->ignoreUnrecognized;
    using VfprintfHook = jint(JNICALL*)(FILE*, const char*, va_list);
    using ExitHook = void(JNICALL*)(jint);
    using AbortHook = void(JNICALL*)();
    VfprintfHook vfprintfHook = nullptr;
    ExitHook exitHook = nullptr;
    AbortHook abortHook = nullptr;
    for (jint i = 0; i < initArgs->nOptions; ++i) {
        const std::string option = initArgs->options[i].optionString;
        void* const extra = initArgs->options[i].extraInfo;
        if (option == "vfprintf" || option == "exit" || option == "abort") {
            m_record.hooks.push_back(option);
            // The address's bits, copied into a function pointer.
            if (option == "vfprintf") std::memcpy(&vfprintfHook, &extra, sizeof extra);
            if (option == "exit") std::memcpy(&exitHook, &extra, sizeof extra);
            if (option == "abort") std::memcpy(&abortHook, &extra, sizeof extra);
            continue;
        }
        m_record.options.push_back(option);
    }
    if (!m_script.createPrints.empty()) {
        printThrough(vfprintfHook, "%s", m_script.createPrints.c_str());
    }
    // A real JVM ends the process after these hooks return; the fake
    // returns a failure instead, which the launcher must never get to see.
    if (m_script.createEnds == Script::CreateEnds::CallsExitHook && exitHook != nullptr) {
        exitHook(1);
        return JNI_ERR;
    }
    if (m_script.createEnds == Script::CreateEnds::CallsAbortHook && abortHook != nullptr) {
        abortHook();
        return JNI_ERR;
    }
    if (m_script.createResult < 0) return m_script.createResult;

    m_envs.push_back(std::make_unique<EnvBlock>(
        EnvBlock{JNIEnv{&g_nativeInterface}, this, m_script.createLeavesException}));
    m_record.created = true;
    *vm = &m_vm.vm;
    *env = &m_envs.back()->env;
    return m_script.createResult;
}

void FakeJvm::printThrough(jint(JNICALL* hook)(FILE*, const char*, va_list), const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (hook != nullptr) {
        hook(stderr, format, args);
    } else {
        std::vfprintf(stderr, format, args);
    }
    va_end(args);
}

jint FakeJvm::destroy() {
    if (m_script.atDestroy) {
        std::vector<std::string> options;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            options = m_record.options;
        }
        m_script.atDestroy(options);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    enter("DestroyJavaVM");
    ++m_record.destroys;
    m_changed.wait_for(lock, kDestroyPatience,
                       [&] { return m_record.attaches == m_record.detaches; });
    m_destroyed = true;
    return JNI_OK;
}

jint FakeJvm::attach(void** env) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("AttachCurrentThread");
    if (m_destroyed || m_script.attachFails) return JNI_ERR;
    ++m_record.attaches;
    m_envs.push_back(std::make_unique<EnvBlock>(EnvBlock{JNIEnv{&g_nativeInterface}, this, false}));
    *env = &m_envs.back()->env;
    return JNI_OK;
}

jint FakeJvm::detach() {
    std::unique_lock<std::mutex> lock(m_mutex);
    enter("DetachCurrentThread");
    ++m_record.detaches;
    m_changed.notify_all();
    if (m_script.detachBlocksUntilReleased) m_changed.wait(lock, [&] { return m_detachReleased; });
    return JNI_OK;
}

void FakeJvm::releaseDetach() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_detachReleased = true;
    m_changed.notify_all();
}

jclass FakeJvm::findClass(EnvBlock& env, const char* name) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("FindClass");
    const std::string className = name;
    m_record.findClassNames.push_back(className);
    if (className != "java/lang/String") {
        if (m_script.mainClass == Lookup::FailsWithException) env.exceptionPending = true;
        if (m_script.mainClass != Lookup::Found) return nullptr;
    }
    Object* cls = newObject();
    cls->kind = Object::Kind::Class;
    return reinterpret_cast<jclass>(cls);
}

jthrowable FakeJvm::exceptionOccurred(EnvBlock& env) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("ExceptionOccurred");
    if (!env.exceptionPending) return nullptr;
    Object* throwable = newObject();
    throwable->kind = Object::Kind::Throwable;
    return reinterpret_cast<jthrowable>(throwable);
}

void FakeJvm::exceptionDescribe(EnvBlock& env) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("ExceptionDescribe");
    ++m_record.exceptionDescribes;
    env.exceptionPending = false;  // describing clears the exception, as in a JVM
}

void FakeJvm::exceptionClear(EnvBlock& env) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("ExceptionClear");
    env.exceptionPending = false;
}

jmethodID FakeJvm::getStaticMethodId(EnvBlock& env, const char* name, const char* signature) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("GetStaticMethodID");
    const std::string methodName = name;
    m_record.staticMethodLookups.push_back({methodName, signature});
    if (methodName == "main") {
        if (m_script.mainMethod == Lookup::FailsWithException) env.exceptionPending = true;
        if (m_script.mainMethod != Lookup::Found) return nullptr;
        return reinterpret_cast<jmethodID>(&g_mainMethodTag);
    }
    if (methodName == "initiateExit" && !m_script.initiateExitMissing) {
        return reinterpret_cast<jmethodID>(&g_initiateExitTag);
    }
    env.exceptionPending = true;  // NoSuchMethodError
    return nullptr;
}

jstring FakeJvm::newStringUtf(const char* utf) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("NewStringUTF");
    Object* string = newObject();
    string->kind = Object::Kind::String;
    // The launcher passes only ASCII here.
    for (const char* c = utf; *c != '\0'; ++c) string->text += static_cast<char16_t>(*c);
    return reinterpret_cast<jstring>(string);
}

jstring FakeJvm::newString(EnvBlock& env, const jchar* chars, jsize length) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("NewString");
    Object* string = newObject();
    string->kind = Object::Kind::String;
    for (jsize i = 0; i < length; ++i) string->text += static_cast<char16_t>(chars[i]);
    if (m_script.newStringLeavesException) env.exceptionPending = true;
    return reinterpret_cast<jstring>(string);
}

jobjectArray FakeJvm::newObjectArray(jsize length, jobject initial) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("NewObjectArray");
    if (m_script.arrayCreationFails) return nullptr;
    Object* array = newObject();
    array->kind = Object::Kind::Array;
    array->elements.assign(static_cast<std::size_t>(length), object(initial));
    return reinterpret_cast<jobjectArray>(array);
}

void FakeJvm::setObjectArrayElement(jobjectArray array, jsize index, jobject value) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    enter("SetObjectArrayElement");
    object(array)->elements.at(static_cast<std::size_t>(index)) = object(value);
}

void FakeJvm::callStaticVoidMethod(EnvBlock& env, jmethodID method, va_list args) {
    std::unique_lock<std::mutex> lock(m_mutex);
    enter("CallStaticVoidMethod");
    if (method == reinterpret_cast<jmethodID>(&g_initiateExitTag)) {
        m_record.initiateExitValues.push_back(va_arg(args, jint));
        m_changed.notify_all();
        if (m_script.initiateExitRendezvous > 1 &&
            !m_changed.wait_for(lock, kRendezvousPatience, [&] {
                return m_record.initiateExitValues.size() >= m_script.initiateExitRendezvous;
            })) {
            ++m_record.rendezvousMissed;
        }
        return;
    }
    if (method != reinterpret_cast<jmethodID>(&g_mainMethodTag)) return;

    ++m_record.mainCalls;
    m_record.mainArguments.clear();
    for (const Object* argument : object(va_arg(args, jobject))->elements) {
        m_record.mainArguments.push_back(argument->text);
    }
    m_changed.notify_all();
    if (m_script.mainBlocksUntilInitiateExit) {
        m_changed.wait(lock, [&] { return m_mainReleased || !m_record.initiateExitValues.empty(); });
    }
    if (m_script.mainBlocksUntilReleased) m_changed.wait(lock, [&] { return m_mainReleased; });
    if (m_script.mainThrows) env.exceptionPending = true;
}

}  // namespace launcher
