#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXPLATFORM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXPLATFORM_H

#include <functional>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace launcher {

// The launcher's operating-system backend for Linux (and other POSIX systems
// with /proc). docs/launcher-linux.md describes the mapping for users:
// "/" paths, no registry, a per-user flock() as the single-instance lock,
// signals as console-control events and standard error as the error box.
class PosixPlatform final : public Platform {
public:
    PosixPlatform() = default;

    // Opens /dev/null onto whichever of descriptors 0, 1 and 2 is closed.
    // Called first thing in main: a process started with standard output or
    // error closed (launcher >&-) would otherwise get the next file it opens
    // (the lock file) on that number, and everything written to the stream
    // (the Java program's output, the JVM's messages, the error line) would
    // land in that file.
    static void openClosedStandardDescriptors();

    char pathSeparator() const override { return '/'; }
    char pathListSeparator() const override { return ':'; }
    bool caseInsensitiveFileNames() const override { return false; }
    OperatingSystem operatingSystem() const override { return OperatingSystem::Posix; }

    InstanceLock createInstanceLock(const std::string& name) override;
    std::string instanceLockProblem() override { return m_instanceLockProblem; }

    std::string executablePath() override;
    std::uint32_t processId() override;
    void showErrorBox(const std::string& caption, const std::string& text) override;
    [[noreturn]] void exitProcess(int exitCode) override;

    std::string currentDirectory() override;
    bool setCurrentDirectory(const std::string& path) override;

    std::vector<DirectoryEntry> findFiles(const std::string& pattern) override;
    std::unique_ptr<std::istream> openTextFile(const std::string& path) override;
    bool appendToFile(const std::string& path, const std::string& text) override;
    bool isRegularFile(const std::string& path) override;
    bool fileStatus(const std::string& path, FileStatus& status) override;
    std::unique_ptr<std::istream> openBinaryFile(const std::string& path) override;
    bool writeNewFile(const std::string& path, const std::string& content) override;
    bool createFolder(const std::string& path) override;
    bool replaceFile(const std::string& from, const std::string& to) override;
    bool removeFile(const std::string& path) override;
    std::string realPath(const std::string& path) override;

    std::optional<std::string> environmentVariable(const std::string& name) override;
    std::u16string narrowToUtf16(const std::string& text) override;

    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override;

    bool memoryStatus(MemoryStatus& status) override;
    std::optional<std::uint64_t> memoryLimit() override;

    // The limit of a control group from the kernel's files: the lines of
    // /proc/self/cgroup, and a reader of a file below the cgroup mount
    // (/sys/fs/cgroup) by its path there, empty when missing. Apart for tests.
    static std::optional<std::uint64_t> cgroupMemoryLimit(
        const std::string& selfCgroup, const std::function<std::optional<std::string>(const std::string&)>& readFile);

    unsigned libraryWidth(const std::string& path) override;
    std::string libraryProcessor(const std::string& path) override;
    std::string libraryLoadError() override;
    std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) override;

    std::unique_ptr<ChildProcess> startProcess(const ProcessRequest& request) override;
    std::string readStandardInput(std::size_t limit) override;

    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override;

private:
    std::string m_libraryLoadError;
    std::string m_instanceLockProblem;
};

}  // namespace launcher

#endif
