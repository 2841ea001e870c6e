// What the SDK's tests need of the operating system, beyond standard C++:
// starting a helper program, setting an environment variable, the host's
// narrow text. One implementation file per OS (TestSystem_posix.cpp,
// TestSystem_win32.cpp), as for the library's own platform layer.
#ifndef CASHVIGIL_SDK_TESTING_TEST_SYSTEM_H
#define CASHVIGIL_SDK_TESTING_TEST_SYSTEM_H

#include <cstddef>
#include <string>

namespace sdktesting {

// How a helper program ended.
struct ProgramRun {
    bool started = false;  // the program could be started
    bool exited = false;   // it ended by itself (not by a signal) within the time limit
    int exitCode = -1;     // its exit code, when it exited
    std::string output;    // everything it wrote to its standard output (line ends as "\n")
};

// Starts `program` with the one argument `argument`, its standard output on a
// pipe, reads that to its end, and waits for the program to end (at most
// 60 seconds; one still running then is killed and reported as not exited).
ProgramRun RunProgram(const std::string& program, const std::string& argument);

// The path of `fileName` in the folder of the running program.
std::string BesideThisProgram(const std::string& fileName);

// Sets an environment variable of this process, replacing a value it has.
void SetEnvironment(const std::string& name, const std::string& value);

// `utf8` in the host's narrow code page, the one of ICU's default converter:
// the ANSI code page on Windows (empty when the code page cannot hold the
// text), unchanged on POSIX systems, whose tests run in UTF-8.
std::string ToHostNarrow(const std::string& utf8);

// The ANSI code page on Windows; 0 elsewhere.
unsigned AnsiCodePage();

// Bytes of this process's memory resident now (its working set), or 0 where
// the system does not say. Any thread. Linux: /proc/self/statm; Windows:
// GetProcessMemoryInfo.
std::size_t ResidentBytes() noexcept;

}  // namespace sdktesting

#endif  // CASHVIGIL_SDK_TESTING_TEST_SYSTEM_H
