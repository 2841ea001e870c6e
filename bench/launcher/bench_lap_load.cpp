// Reading and applying a large .lap: PropertiesFile::load on the real Linux
// platform (a real file in a temporary folder). The file names its JVM
// library with runova.jvm.path, so that JVM selection is one existence test
// and the reading and the six passes are what is measured. Sizes 1k, 10k and
// 100k lines show that the cost grows linearly.
#include "configuration/Properties.h"
#include "configuration/PropertiesFile.h"
#include "platform/posix/PosixPlatform.h"
#include "startup/ErrorReporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// A mix like a real file: comments, JVM options, options with variables,
// own keys, main arguments, continued lines.
std::string lapText(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 10) {
            case 0: text += "# comment line " + n + "\n"; break;
            case 1: text += "\n"; break;
            case 2: text += "-Dbench.plain." + n + "=value " + n + "\n"; break;
            case 3: text += "-Dbench.home." + n + "=${SELF_HOME}/data/" + n + "\n"; break;
            case 4: text += "-Dbench.env." + n + "=${env.HOME}|${CALLER_DIR}\n"; break;
            case 5: text += "runova.main.argument=argument-" + n + "\n"; break;
            case 6: text += "runova.min.java.version=1." + n + "\n"; break;
            case 7: text += "runova.main.class=com.example.Main" + n + "\n"; break;
            case 8: text += "-Dbench.continued." + n + "=first ^\n"; break;
            default: text += "part-" + n + "\n"; break;
        }
    }
    return text;
}

class LapFolder {
public:
    explicit LapFolder(int lines) {
        std::string templ = "/tmp/bench_lap_load.XXXXXX";
        if (::mkdtemp(&templ[0]) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = templ;
        std::ofstream(m_path + "/libjvm.so", std::ios::binary) << "";
        std::ofstream(m_path + "/launcher.lap", std::ios::binary)
            << "runova.jvm.path=" << m_path << "/libjvm.so\n" << lapText(lines);
    }
    ~LapFolder() {
        std::remove((m_path + "/launcher.lap").c_str());
        std::remove((m_path + "/libjvm.so").c_str());
        std::remove(m_path.c_str());
    }
    LapFolder(const LapFolder&) = delete;
    LapFolder& operator=(const LapFolder&) = delete;
    std::string executable() const { return m_path + "/launcher"; }

private:
    std::string m_path;
};

void BM_LapLoad(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const LapFolder folder(lines);
    launcher::PosixPlatform platform;
    const launcher::ScopedErrorReporter reporter(platform);
    std::size_t options = 0;
    for (auto _ : state) {
        launcher::Properties properties;
        properties.setFullPathAndNameOfExe(folder.executable(), platform.pathSeparator());
        launcher::PropertiesFile file(properties, platform);
        file.load();
        options = properties.m_javaSystemProperties.size();
        benchmark::DoNotOptimize(options);
    }
    state.counters["lines"] = lines;
    state.counters["options"] = static_cast<double>(options);
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LapLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
