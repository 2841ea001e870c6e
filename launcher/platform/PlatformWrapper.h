#ifndef CASHVIGIL_LAUNCHER_PLATFORM_PLATFORMWRAPPER_H
#define CASHVIGIL_LAUNCHER_PLATFORM_PLATFORMWRAPPER_H

#include <cstdlib>

#include "platform/Platform.h"

namespace launcher {

// A Platform that forwards every call to another one, so that a test can
// override just the calls it wants to fail or observe:
//
//   struct RegistryDown : PlatformWrapper {
//       using PlatformWrapper::PlatformWrapper;
//       std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string&, RegistryView) override {
//           throw std::bad_alloc();
//       }
//   };
//
// The target is not owned and must outlive the wrapper.
class PlatformWrapper : public Platform {
public:
    explicit PlatformWrapper(Platform& target) : m_target(target) {}

    Platform& target() { return m_target; }

    char pathSeparator() const override { return m_target.pathSeparator(); }
    char pathListSeparator() const override { return m_target.pathListSeparator(); }
    bool caseInsensitiveFileNames() const override { return m_target.caseInsensitiveFileNames(); }
    OperatingSystem operatingSystem() const override { return m_target.operatingSystem(); }

    InstanceLock createInstanceLock(const std::string& name) override { return m_target.createInstanceLock(name); }

    std::string executablePath() override { return m_target.executablePath(); }
    std::uint32_t processId() override { return m_target.processId(); }
    void showErrorBox(const std::string& caption, const std::string& text) override {
        m_target.showErrorBox(caption, text);
    }
    [[noreturn]] void exitProcess(int exitCode) override {
        m_target.exitProcess(exitCode);
        std::abort();  // not reached; [[noreturn]] does not carry through a virtual call
    }

    std::string currentDirectory() override { return m_target.currentDirectory(); }
    bool setCurrentDirectory(const std::string& path) override { return m_target.setCurrentDirectory(path); }

    std::vector<DirectoryEntry> findFiles(const std::string& pattern) override { return m_target.findFiles(pattern); }
    std::unique_ptr<std::istream> openTextFile(const std::string& path) override {
        return m_target.openTextFile(path);
    }
    bool appendToFile(const std::string& path, const std::string& text) override {
        return m_target.appendToFile(path, text);
    }

    std::optional<std::string> environmentVariable(const std::string& name) override {
        return m_target.environmentVariable(name);
    }
    std::u16string narrowToUtf16(const std::string& text) override { return m_target.narrowToUtf16(text); }

    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override {
        return m_target.openLocalMachineKey(path, view);
    }

    bool memoryStatus(MemoryStatus& status) override { return m_target.memoryStatus(status); }

    std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) override {
        return m_target.loadLibrary(path);
    }

    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override {
        return m_target.setConsoleControlHandler(handler, add);
    }

private:
    Platform& m_target;
};

}  // namespace launcher

#endif
