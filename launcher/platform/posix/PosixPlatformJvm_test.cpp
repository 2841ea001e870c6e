// The backend with a real JVM in the process: the JVM installs handlers for
// SIGINT, SIGHUP and SIGTERM when it is created; the console-control handler
// added afterwards must take them over.
#include "platform/posix/PosixPlatform.h"

#include <gtest/gtest.h>

#include <jni.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <mutex>
#include <thread>
#include <vector>

namespace launcher {
namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::uint32_t> g_events;
JavaVM* g_vm = nullptr;
bool g_attached = false;

bool onEvent(std::uint32_t eventType) {
    // As the launcher does: the relay thread calls into the JVM.
    JNIEnv* env = nullptr;
    const bool attached = g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK;
    if (attached) {
        g_vm->DetachCurrentThread();
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_attached = attached;
    g_events.push_back(eventType);
    g_changed.notify_all();
    return true;
}

bool awaitEvents(std::size_t count) {
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, std::chrono::seconds(60), [&] { return g_events.size() >= count; });
}

TEST(PosixPlatformJvm, SignalsAreTakenOverFromTheJvm) {
    PosixPlatform platform;
    auto library = platform.loadLibrary(CASHVIGIL_TEST_LIBJVM);
    ASSERT_NE(library, nullptr) << CASHVIGIL_TEST_LIBJVM;
    using CreateJavaVM = jint (*)(JavaVM**, void**, void*);
    const auto create = reinterpret_cast<CreateJavaVM>(library->symbol("JNI_CreateJavaVM"));
    ASSERT_NE(create, nullptr);

    char xmx[] = "-Xmx32m";
    JavaVMOption option{xmx, nullptr};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = 1;
    args.options = &option;
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    ASSERT_EQ(create(&g_vm, reinterpret_cast<void**>(&env), &args), JNI_OK);

    // The JVM now handles SIGINT itself.
    struct sigaction jvmHandler {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &jvmHandler), 0);
    EXPECT_NE(jvmHandler.sa_handler, SIG_DFL);

    ASSERT_TRUE(platform.setConsoleControlHandler(onEvent, true));
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    ASSERT_TRUE(awaitEvents(1));
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(awaitEvents(2));
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        EXPECT_EQ(g_events, (std::vector<std::uint32_t>{Platform::CtrlC, Platform::CtrlShutdown}));
        EXPECT_TRUE(g_attached);
    }

    EXPECT_EQ(g_vm->DestroyJavaVM(), JNI_OK);
    // Removal gives the signal back to the JVM's handler, whose library is
    // still loaded.
    EXPECT_TRUE(platform.setConsoleControlHandler(onEvent, false));
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
    EXPECT_TRUE(after.sa_sigaction == jvmHandler.sa_sigaction);
    library.reset();  // dlclose after the JVM is gone, as the launcher does
}

// A JVM library cut short (a damaged runtime, a copy that ran out of disk)
// is refused before the loader maps it: mapped past the end of the file, it
// would end the process with SIGBUS instead of the launch's message.
TEST(PosixPlatformJvm, CutLibraryIsRefusedWithoutLoading) {
    std::ifstream in(CASHVIGIL_TEST_LIBJVM, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string content = read.str();
    ASSERT_GT(content.size(), 2u << 20);
    std::string folder = "/tmp/posix_platform_jvm_test.XXXXXX";
    ASSERT_NE(::mkdtemp(&folder[0]), nullptr);
    PosixPlatform platform;
    for (const std::size_t bytes : {std::size_t{4096}, std::size_t{1} << 20, content.size() / 2}) {
        const std::string cut = folder + "/libjvm.so";
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << content.substr(0, bytes);
        EXPECT_EQ(platform.loadLibrary(cut), nullptr) << bytes << " of " << content.size() << " bytes";
        ::unlink(cut.c_str());
    }
    ::rmdir(folder.c_str());
}

}  // namespace
}  // namespace launcher
