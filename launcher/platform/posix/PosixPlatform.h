#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXPLATFORM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXPLATFORM_H

#include "platform/Platform.h"

namespace launcher {

// The launcher's operating-system backend for Linux (and other POSIX systems
// with /proc). docs/launcher-linux.md describes the mapping for users:
// "/" paths, no registry, a per-user flock() as the single-instance lock,
// signals as console-control events and standard error as the error box.
class PosixPlatform final : public Platform {
public:
    PosixPlatform() = default;

    char pathSeparator() const override { return '/'; }
    char pathListSeparator() const override { return ':'; }
    bool caseInsensitiveFileNames() const override { return false; }
    OperatingSystem operatingSystem() const override { return OperatingSystem::Posix; }

    InstanceLock createInstanceLock(const std::string& name) override;

    std::string executablePath() override;
    std::uint32_t processId() override;
    void showErrorBox(const std::string& caption, const std::string& text) override;
    [[noreturn]] void exitProcess(int exitCode) override;

    std::string currentDirectory() override;
    bool setCurrentDirectory(const std::string& path) override;

    std::vector<DirectoryEntry> findFiles(const std::string& pattern) override;
    std::unique_ptr<std::istream> openTextFile(const std::string& path) override;
    bool appendToFile(const std::string& path, const std::string& text) override;

    std::optional<std::string> environmentVariable(const std::string& name) override;
    std::u16string narrowToUtf16(const std::string& text) override;

    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override;

    bool memoryStatus(MemoryStatus& status) override;

    unsigned libraryWidth(const std::string& path) override;
    std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) override;

    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override;
};

}  // namespace launcher

#endif
