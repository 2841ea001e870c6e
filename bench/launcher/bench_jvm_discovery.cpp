// JVM discovery and ranking, as a start does it (JVMLocator::chooseInstalledJVM,
// a fresh locator per start, so every home is read as on a first start):
//
//   BM_JvmRoot/<homes>          real folders under a JVM root in a temporary
//                               folder, read through the Linux backend: each
//                               home has a release file and lib/server/libjvm.so,
//                               every other one bin/javac;
//   BM_RegistryAndHomes         the in-memory Windows machine of the tests: 200
//                               records under the JavaSoft keys of Java 8 and
//                               earlier (100 JDKs, 100 JREs, client and server)
//                               and 50 homes of today under JavaSoft\JDK, all
//                               ranked together.
//
// Targets: 4,000 homes under the root in under a second; 200 records and 50
// homes in under 5 ms.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "jvm/JVMLocator.h"
#include "jvm/WindowsRegistry.h"
#include "platform/posix/PosixPlatform.h"
#include "startup/ErrorReporter.h"

#ifdef CASHVIGIL_BENCH_FAKE_PLATFORM
#include "platform/fake/FakePlatform.h"
#endif

namespace {

void makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot create " + path);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A JVM root of that many homes, made once per size and removed at the end.
class JvmRoot {
public:
    explicit JvmRoot(int homes) {
        std::string templ = "/tmp/bench_jvm_discovery.XXXXXX";
        if (::mkdtemp(&templ[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = templ;
        for (int i = 0; i < homes; ++i) {
            const std::string home = m_path + "/jdk-" + std::to_string(i);
            makeFolder(home);
            // Versions differ, so that none is dropped as a duplicate.
            writeFile(home + "/release", "IMPLEMENTOR=\"Bench\"\nJAVA_VERSION=\"17." + std::to_string(i / 100) +
                                             "." + std::to_string(i % 100) + "\"\nOS_NAME=\"Linux\"\n");
            makeFolder(home + "/bin");
            if (i % 2 == 0) writeFile(home + "/bin/javac", "");
            makeFolder(home + "/lib");
            makeFolder(home + "/lib/server");
            writeFile(home + "/lib/server/libjvm.so", "");
        }
    }
    ~JvmRoot() {
        const std::string command = "rm -rf '" + m_path + "'";
        [[maybe_unused]] const int result = std::system(command.c_str());
    }
    JvmRoot(const JvmRoot&) = delete;
    JvmRoot& operator=(const JvmRoot&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

void BM_JvmRoot(benchmark::State& state) {
    const int homes = static_cast<int>(state.range(0));
    const JvmRoot root(homes);
    ::setenv("CASHVIGIL_JVM_ROOT", root.path().c_str(), 1);
    ::unsetenv("CASHVIGIL_LAUNCHER_REPORT");
    launcher::PosixPlatform platform;
    const launcher::ScopedErrorReporter reporter(platform);
    const launcher::SelectionSettings settings;
    std::size_t candidates = 0;
    for (auto _ : state) {
        launcher::JVMLocator locator(settings, platform);
        launcher::JVMRecordList list;
        const launcher::JVMRecord* best = locator.chooseInstalledJVM(list);
        benchmark::DoNotOptimize(best);
        candidates = list.size();
    }
    ::unsetenv("CASHVIGIL_JVM_ROOT");
    state.counters["homes"] = homes;
    state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_JvmRoot)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

#ifdef CASHVIGIL_BENCH_FAKE_PLATFORM
void BM_RegistryAndHomes(benchmark::State& state) {
    launcher::FakePlatform platform;
    const launcher::ScopedErrorReporter reporter(platform);
    for (int i = 0; i < 100; ++i) {
        const std::string version = "1.8.0_" + std::to_string(100 + i);
        const std::string jdk = "C:\\Java\\jdk" + version;
        platform.setRegistryString(std::string(launcher::WindowsRegistry::kJdkKey) + "\\" + version, "JavaHome", jdk);
        platform.addFile(jdk + "\\jre\\bin\\client\\jvm.dll");
        platform.addFile(jdk + "\\jre\\bin\\server\\jvm.dll");
        const std::string jre = "C:\\Java\\jre" + version;
        platform.setRegistryString(std::string(launcher::WindowsRegistry::kJreKey) + "\\" + version, "JavaHome", jre);
        platform.addFile(jre + "\\bin\\client\\jvm.dll");
        platform.addFile(jre + "\\bin\\server\\jvm.dll");
    }
    for (int i = 0; i < 50; ++i) {
        const std::string version = "17.0." + std::to_string(i);
        const std::string home = "C:\\Program Files\\Java\\jdk-" + version;
        platform.setRegistryString("SOFTWARE\\JavaSoft\\JDK\\" + version, "JavaHome", home);
        platform.addFile(home + "\\bin\\server\\jvm.dll");
        platform.addFile(home + "\\bin\\javac.exe");
        platform.addFile(home + "\\release", "JAVA_VERSION=\"" + version + "\"\n");
    }
    launcher::SelectionSettings settings;
    settings.m_rankAllSources = true;
    std::size_t candidates = 0;
    for (auto _ : state) {
        launcher::JVMLocator locator(settings, platform);
        launcher::JVMRecordList list;
        const launcher::JVMRecord* best = locator.chooseInstalledJVM(list);
        benchmark::DoNotOptimize(best);
        candidates = list.size();
    }
    state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_RegistryAndHomes)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
