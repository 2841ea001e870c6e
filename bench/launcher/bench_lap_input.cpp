// Bad and outsized .lap input on the real Linux platform:
// - BM_ResolveJoinedLine: variables in one logical line of 1 to 8 MB made of
//   "${X}" pieces (the time must grow linearly with the length);
// - BM_ReadFirstLineTooLong: a 100 MB .lap that is one line; the reader stops
//   at character 5,000 (counter read_bytes: what the process read from disk);
// - BM_ReadComments: a 100 MB .lap of comment lines, read to its end without
//   holding it (counter read_bytes, and the time).
#include "configuration/Properties.h"
#include "configuration/PropertiesFile.h"
#include "configuration/PropertyValueVariables.h"
#include "platform/posix/PosixPlatform.h"
#include "startup/ErrorReporter.h"
#include "startup/LauncherError.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Bytes this process has read from files so far (Linux).
double bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line)) {
        if (line.rfind("rchar: ", 0) == 0) {
            return std::stod(line.substr(7));
        }
    }
    return 0.0;
}

// A file in a temporary folder, removed at the end.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        std::string templ = "/tmp/bench_lap_input.XXXXXX";
        const int fd = ::mkstemp(&templ[0]);
        if (fd < 0) {
            throw std::runtime_error("mkstemp failed");
        }
        ::close(fd);
        m_path = templ;
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

void BM_ResolveJoinedLine(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kMiB;
    std::string line = "-Dbig=";
    while (line.size() < bytes) {
        line += "${X}";
    }
    launcher::PosixPlatform platform;
    const launcher::ScopedErrorReporter reporter(platform);
    launcher::Properties properties;
    properties.setFullPathAndNameOfExe("/opt/app/bin/launcher", '/');
    for (auto _ : state) {
        std::string text = line;
        launcher::PropertyValueVariables(properties, platform).resolveVariables(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ResolveJoinedLine)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Reads the file as the launcher does; returns the number of entries, or -1
// when the reader rejected it.
long readLap(launcher::Platform& platform, const std::string& path) {
    const std::unique_ptr<std::istream> stream = platform.openTextFile(path);
    if (stream == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<launcher::PropertyFileEntry> entries;
    try {
        launcher::PropertiesFile::readEntries(*stream, entries);
    } catch (const launcher::LauncherError&) {
        return -1;
    }
    return static_cast<long>(entries.size());
}

void readBenchmark(benchmark::State& state, const std::string& content, long expectedEntries) {
    const TempFile file(content);
    launcher::PosixPlatform platform;
    double read = 0.0;
    for (auto _ : state) {
        const double before = bytesReadSoFar();
        if (readLap(platform, file.path()) != expectedEntries) {
            state.SkipWithError("unexpected result of the reader");
            break;
        }
        read = bytesReadSoFar() - before;
    }
    state.counters["read_bytes"] = read;
    state.counters["file_bytes"] = static_cast<double>(content.size());
}

void BM_ReadFirstLineTooLong(benchmark::State& state) {
    readBenchmark(state, std::string(100 * kMiB, 'x'), -1);
}
BENCHMARK(BM_ReadFirstLineTooLong)->Unit(benchmark::kMillisecond);

void BM_ReadComments(benchmark::State& state) {
    const std::string line = "# a comment line of the .lap file, 50 bytes long.\n";
    std::string content;
    content.reserve(100 * kMiB);
    while (content.size() + line.size() <= 100 * kMiB) {
        content += line;
    }
    readBenchmark(state, content, 0);
}
BENCHMARK(BM_ReadComments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
