#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32PLATFORM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_WIN32PLATFORM_H

#include "platform/Platform.h"

namespace launcher {

// The launcher's operating system on Windows: Win32 and the C runtime, called
// as the launcher has always called them (ANSI functions, 260-character
// buffers, HKEY_LOCAL_MACHINE of the process's own registry view unless the
// other width's view is asked for).
// Works the same when built for 32-bit or 64-bit Windows.
class Win32Platform final : public Platform {
public:
    Win32Platform() = default;

    char pathSeparator() const override;
    char pathListSeparator() const override;
    bool caseInsensitiveFileNames() const override;
    OperatingSystem operatingSystem() const override;

    InstanceLock createInstanceLock(const std::string& name) override;
    // A named mutex has no file that could be unusable.
    std::string instanceLockProblem() override { return std::string(); }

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
    // Windows sets no memory limit of the kind a control group does.
    std::optional<std::uint64_t> memoryLimit() override { return std::nullopt; }

    // Loads the library so that its dependencies are also looked for in the
    // folder above its own (a runtime's jvm.dll in <home>\bin\client needs
    // DLLs of <home>\bin), without the current folder as a source of DLLs.
    unsigned libraryWidth(const std::string& path) override;
    std::string libraryProcessor(const std::string& path) override;
    std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) override;
    std::string libraryLoadError() override { return m_libraryLoadError; }

    std::unique_ptr<ChildProcess> startProcess(const ProcessRequest& request) override;
    std::string readStandardInput(std::size_t limit) override;

    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override;

private:
    std::string m_libraryLoadError;
};

}  // namespace launcher

#endif
