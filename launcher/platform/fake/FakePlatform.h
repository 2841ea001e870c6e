#ifndef CASHVIGIL_LAUNCHER_PLATFORM_FAKE_FAKEPLATFORM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_FAKE_FAKEPLATFORM_H

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace launcher {

// An in-memory machine that behaves like the Windows the launcher runs on,
// for tests: backslash paths ("/" is accepted too), drive letters, a
// case-insensitive file system, a registry under HKEY_LOCAL_MACHINE (in the
// views of both widths), an environment, memory status, a named instance
// lock, loadable libraries with symbols, the error boxes shown and the exit
// code.
//
// setOperatingSystem(Posix) makes it follow POSIX conventions instead ("/"
// separators, ":" path lists, no registry), for the core's POSIX code paths;
// "/opt/x" then names "C:\opt\x" of the same in-memory file system.
//
// Relative paths resolve against the current folder. Folder entries are
// listed in the order they were created. Missing parent folders of a file or
// folder added by a test are created on the way.
//
// exitProcess records the code and throws ProcessExit. Everything except the
// console-control delivery is meant for one thread; the console-control
// handler list is guarded so events can be delivered from another thread.
class FakePlatform : public Platform {
public:
    FakePlatform();
    ~FakePlatform() override;

    // ---- Set-up and inspection by tests ----------------------------------

    // Files and folders. Paths as Windows takes them (absolute or relative).
    void addFile(const std::string& path, const std::string& content = "");
    void addFolder(const std::string& path);
    bool exists(const std::string& path) const;
    bool isFolder(const std::string& path) const;
    // Raw stored content (line ends as written). Empty optional when missing.
    std::optional<std::string> fileContent(const std::string& path) const;
    // A file's modification time as fileStatus gives it. Every write of a
    // file (by a test or the code under test) sets it from a clock that
    // advances by one per write.
    void setModified(const std::string& path, std::int64_t modified);
    // Nothing may be created, replaced or removed in this folder (as in a
    // read-only one); its files may still be read.
    void setFolderReadOnly(const std::string& path, bool readOnly);
    // The names in a folder, in creation order; empty when it is missing.
    std::vector<std::string> folderNames(const std::string& path) const;

    void setExecutablePath(const std::string& path) { m_executablePath = path; }
    void setProcessId(std::uint32_t id) { m_processId = id; }
    // Sets the current folder without checking it exists (the platform call
    // setCurrentDirectory checks).
    void setCurrentFolder(const std::string& path);
    // When set, currentDirectory() reports failure (empty text).
    void setCurrentDirectoryFails(bool fails) { m_currentDirectoryFails = fails; }

    void setEnvironmentVariable(const std::string& name, const std::string& value);
    void unsetEnvironmentVariable(const std::string& name);

    // Registry under HKEY_LOCAL_MACHINE. Key paths are matched in any case;
    // sub-keys enumerate in the order they were first created. Without a
    // view, the view of the process's own width.
    void addRegistryKey(const std::string& path, RegistryView view = RegistryView::OwnWidth);
    void setRegistryString(const std::string& keyPath, const std::string& valueName,
                           const std::string& value, RegistryView view = RegistryView::OwnWidth);
    // A value of a non-string type (queryStringValue refuses it).
    void setRegistryNonString(const std::string& keyPath, const std::string& valueName);

    void setOperatingSystem(OperatingSystem system) { m_operatingSystem = system; }

    void setMemoryStatus(std::uint64_t totalBytes, std::uint64_t availableBytes);
    void setMemoryStatusFails(bool fails) { m_memoryStatusFails = fails; }
    // The control group's memory limit memoryLimit gives (unset: none).
    void setMemoryLimit(std::optional<std::uint64_t> bytes) { m_memoryLimit = bytes; }
    // Where realPath leads for that path, as a link does (unset: the path's
    // own absolute form when it exists).
    void setRealPath(const std::string& path, const std::string& target);

    // Another process holds this lock name.
    void holdInstanceLock(const std::string& name);
    // Every lock name is free again, as after the processes that held them
    // have ended.
    void releaseInstanceLocks() { m_heldLocks.clear(); }
    // Every createInstanceLock answers with this (unset: normal behaviour).
    void forceInstanceLockResult(std::optional<InstanceLock> result, const std::string& problem = std::string()) {
        m_forcedLock = result;
        m_lockProblem = problem;
    }
    const std::vector<std::string>& instanceLockRequests() const { return m_lockRequests; }

    // A library that loadLibrary can load at this path, with its exports.
    void addLibrary(const std::string& path, std::map<std::string, Symbol> symbols);
    // The width libraryWidth gives for the file at this path (unset: 0).
    void setLibraryWidth(const std::string& path, unsigned width);
    // The processor libraryProcessor gives for the file at this path (unset:
    // the empty text, unknown).
    void setLibraryProcessor(const std::string& path, const std::string& processor);
    // Paths given to loadLibrary, in call order (successful or not).
    const std::vector<std::string>& libraryLoadRequests() const { return m_libraryLoadRequests; }
    // Libraries currently loaded (loaded and not yet released).
    int loadedLibraryCount() const { return *m_loadedLibraries; }

    struct ErrorBox {
        std::string caption;
        std::string text;
    };
    const std::vector<ErrorBox>& errorBoxes() const { return m_errorBoxes; }
    std::optional<int> exitCode() const { return m_exitCode; }

    // Console control: the handlers currently added, and delivery of an event
    // as Windows does it, on a thread of its own (most recently added handler
    // first, until one returns true). The answer is whether one handled it.
    std::size_t consoleControlHandlerCount() const;
    bool deliverConsoleEvent(std::uint32_t eventType);
    std::future<bool> deliverConsoleEventAsync(std::uint32_t eventType);

    // Child processes. The program runs as startProcess starts it: the
    // handler gets the request and this machine (to write files as the
    // program would) and answers the exit code, or nothing for a program
    // that does not end by itself (wait answers false, kill ends it). Unset:
    // no program can be started.
    using ProgramHandler = std::function<std::optional<int>(const ProcessRequest&, FakePlatform&)>;
    void setProgramHandler(ProgramHandler handler) { m_programHandler = std::move(handler); }
    // Every request startProcess got, in call order, started or not.
    const std::vector<ProcessRequest>& processRequests() const { return m_processRequests; }
    // Children that kill() ended.
    int killedChildren() const { return *m_killedChildren; }
    // What readStandardInput reads.
    void setStandardInput(const std::string& text) { m_standardInput = text; }

    // Reads and writes of files by the code under test, in call order.
    const std::vector<std::string>& openedFiles() const { return m_openedFiles; }

    // ---- Platform ---------------------------------------------------------

    char pathSeparator() const override { return windows() ? '\\' : '/'; }
    char pathListSeparator() const override { return windows() ? ';' : ':'; }
    bool caseInsensitiveFileNames() const override { return windows(); }
    OperatingSystem operatingSystem() const override { return m_operatingSystem; }

    InstanceLock createInstanceLock(const std::string& name) override;
    std::string instanceLockProblem() override {
        return m_forcedLock == InstanceLock::Unusable ? m_lockProblem : std::string();
    }

    std::string executablePath() override { return m_executablePath; }
    std::uint32_t processId() override { return m_processId; }
    void showErrorBox(const std::string& caption, const std::string& text) override;
    [[noreturn]] void exitProcess(int exitCode) override;

    std::string currentDirectory() override;
    bool setCurrentDirectory(const std::string& path) override;

    std::vector<DirectoryEntry> findFiles(const std::string& pattern) override;
    std::unique_ptr<std::istream> openTextFile(const std::string& path) override;
    bool appendToFile(const std::string& path, const std::string& text) override;
    bool isRegularFile(const std::string& path) override;
    std::string realPath(const std::string& path) override;
    bool fileStatus(const std::string& path, FileStatus& status) override;
    std::unique_ptr<std::istream> openBinaryFile(const std::string& path) override;
    bool writeNewFile(const std::string& path, const std::string& content) override;
    bool createFolder(const std::string& path) override;
    bool replaceFile(const std::string& from, const std::string& to) override;
    bool removeFile(const std::string& path) override;

    std::optional<std::string> environmentVariable(const std::string& name) override;
    std::u16string narrowToUtf16(const std::string& text) override;

    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override;

    bool memoryStatus(MemoryStatus& status) override;
    std::optional<std::uint64_t> memoryLimit() override { return m_memoryLimit; }

    unsigned libraryWidth(const std::string& path) override;
    std::string libraryProcessor(const std::string& path) override;
    std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) override;
    std::string libraryLoadError() override { return m_libraryLoadError; }

    std::unique_ptr<ChildProcess> startProcess(const ProcessRequest& request) override;
    std::string readStandardInput(std::size_t limit) override { return m_standardInput.substr(0, limit); }

    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override;

    // Matches a name against a pattern of '*' and '?' in any letter case, as
    // the Windows directory search does for long names.
    static bool wildcardMatch(const std::string& pattern, const std::string& name);

private:
    struct Node {
        std::string name;  // as created (display case)
        bool isFolder = false;
        std::string content;
        std::int64_t modified = 0;
        bool readOnly = false;              // folders: see setFolderReadOnly
        std::vector<std::string> children;  // keys of the children, in creation order
    };
    struct RegistryNode;
    class FakeRegistryKey;
    class FakeLibrary;
    class FakeChild;

    // Absolute path with its components in canonical form ("C:\A\b"), or
    // empty when it cannot be resolved. The key of the node map is its
    // upper-cased form.
    std::string absolutePath(const std::string& path) const;
    static std::string keyOf(const std::string& absolute);
    static std::string parentOf(const std::string& absolute);
    static std::string lastComponent(const std::string& absolute);
    Node* findNode(const std::string& path);
    const Node* findNode(const std::string& path) const;
    Node& makeNode(const std::string& absolute, bool isFolder);
    void removeNode(const std::string& absolute);
    // The folder a new or changed entry of this absolute path would be in,
    // when it exists and may be changed; null otherwise.
    Node* writableParent(const std::string& absolute);
    RegistryNode* findRegistryNode(const std::string& path, bool create,
                                   RegistryView view = RegistryView::OwnWidth);
    bool windows() const { return m_operatingSystem == OperatingSystem::Windows; }

    std::map<std::string, Node> m_nodes;
    std::int64_t m_clock = 0;  // modification times
    std::string m_currentFolder = "C:";
    bool m_currentDirectoryFails = false;
    std::string m_executablePath = "C:\\App\\launcher.exe";
    std::uint32_t m_processId = 4242;
    std::map<std::string, std::string> m_environment;  // keys upper-cased, as Windows matches them
    OperatingSystem m_operatingSystem = OperatingSystem::Windows;
    std::unique_ptr<RegistryNode> m_registryRoot;       // the own width's view
    std::unique_ptr<RegistryNode> m_otherRegistryRoot;  // the other width's view
    MemoryStatus m_memory;
    bool m_memoryStatusFails = false;
    std::optional<std::uint64_t> m_memoryLimit;
    std::map<std::string, std::string> m_realPaths;  // by upper-cased path
    std::set<std::string> m_heldLocks;
    std::optional<InstanceLock> m_forcedLock;
    std::string m_lockProblem;
    std::vector<std::string> m_lockRequests;
    std::map<std::string, std::map<std::string, Symbol>> m_libraries;  // by upper-cased path
    std::map<std::string, unsigned> m_libraryWidths;                   // by upper-cased path
    std::map<std::string, std::string> m_libraryProcessors;            // by upper-cased path
    std::string m_libraryLoadError;
    std::vector<std::string> m_libraryLoadRequests;
    std::shared_ptr<int> m_loadedLibraries = std::make_shared<int>(0);
    std::vector<ErrorBox> m_errorBoxes;
    std::optional<int> m_exitCode;
    mutable std::mutex m_handlerMutex;
    std::vector<ConsoleControlHandler> m_handlers;
    std::vector<std::string> m_openedFiles;
    ProgramHandler m_programHandler;
    std::vector<ProcessRequest> m_processRequests;
    std::shared_ptr<int> m_killedChildren = std::make_shared<int>(0);
    std::string m_standardInput;
};

}  // namespace launcher

#endif
