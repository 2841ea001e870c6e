#ifndef CASHVIGIL_LAUNCHER_PLATFORM_PLATFORMWRAPPER_H
#define CASHVIGIL_LAUNCHER_PLATFORM_PLATFORMWRAPPER_H

#include <cstdlib>
#include <ios>
#include <istream>
#include <streambuf>
#include <type_traits>
#include <utility>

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
// or watch or fail all of them in one place, intercept(): every call, and
// every call of the registry keys, libraries and text files it hands out,
// passes through it (FaultInjectingPlatform fails them one by one). Each
// read of a text file's content is one call, "TextFile::read" (of a binary
// file "BinaryFile::read"), whose one failure result is a read error. A call added to Platform
// is forwarded here through forward(), with the failure results its contract
// names, and is intercepted from then on.
//
// The target is not owned and must outlive the wrapper; so must the wrapper
// outlive the calls of the keys and libraries it handed out.
class PlatformWrapper : public Platform {
public:
    explicit PlatformWrapper(Platform& target) : m_target(target) {}

    Platform& target() { return m_target; }

    // One call on its way through intercept().
    struct Call {
        const char* name;    // "findFiles", "RegistryKey::enumerateSubKey", ...
        int failureResults;  // results that mean failure by the call's contract
                             // (see failureResult); 0: it fails only by throwing
        bool mayFail;        // false for exitProcess, which ends the process
    };
    static constexpr int kProceed = -1;

    char pathSeparator() const override {
        return self().forward("pathSeparator", kOnlyThrows, [&] { return m_target.pathSeparator(); });
    }
    char pathListSeparator() const override {
        return self().forward("pathListSeparator", kOnlyThrows, [&] { return m_target.pathListSeparator(); });
    }
    bool caseInsensitiveFileNames() const override {
        return self().forward("caseInsensitiveFileNames", kOnlyThrows,
                              [&] { return m_target.caseInsensitiveFileNames(); });
    }
    OperatingSystem operatingSystem() const override {
        return self().forward("operatingSystem", kOnlyThrows, [&] { return m_target.operatingSystem(); });
    }

    InstanceLock createInstanceLock(const std::string& name) override {
        return forward("createInstanceLock", kResultMayFail, [&] { return m_target.createInstanceLock(name); });
    }
    std::string instanceLockProblem() override {
        return forward("instanceLockProblem", kResultMayFail, [&] { return m_target.instanceLockProblem(); });
    }

    std::string executablePath() override {
        return forward("executablePath", kResultMayFail, [&] { return m_target.executablePath(); });
    }
    std::uint32_t processId() override {
        return forward("processId", kOnlyThrows, [&] { return m_target.processId(); });
    }
    void showErrorBox(const std::string& caption, const std::string& text) override {
        forward("showErrorBox", kOnlyThrows, [&] { m_target.showErrorBox(caption, text); });
    }
    [[noreturn]] void exitProcess(int exitCode) override {
        intercept(Call{"exitProcess", 0, false});
        m_target.exitProcess(exitCode);
        std::abort();  // not reached; [[noreturn]] does not carry through a virtual call
    }

    std::string currentDirectory() override {
        return forward("currentDirectory", kResultMayFail, [&] { return m_target.currentDirectory(); });
    }
    bool setCurrentDirectory(const std::string& path) override {
        return forward("setCurrentDirectory", kResultMayFail, [&] { return m_target.setCurrentDirectory(path); });
    }

    std::vector<DirectoryEntry> findFiles(const std::string& pattern) override {
        return forward("findFiles", kResultMayFail, [&] { return m_target.findFiles(pattern); });
    }
    std::unique_ptr<std::istream> openTextFile(const std::string& path) override {
        std::unique_ptr<std::istream> stream =
            forward("openTextFile", kResultMayFail, [&] { return m_target.openTextFile(path); });
        if (stream == nullptr) return nullptr;
        return std::make_unique<ForwardingTextFile>(*this, std::move(stream), "TextFile::read");
    }
    bool appendToFile(const std::string& path, const std::string& text) override {
        return forward("appendToFile", kResultMayFail, [&] { return m_target.appendToFile(path, text); });
    }

    std::string realPath(const std::string& path) override {
        return forward("realPath", kResultMayFail, [&] { return m_target.realPath(path); });
    }

    bool isRegularFile(const std::string& path) override {
        return forward("isRegularFile", kResultMayFail, [&] { return m_target.isRegularFile(path); });
    }

    bool fileStatus(const std::string& path, FileStatus& status) override {
        return forward("fileStatus", kResultMayFail, [&] { return m_target.fileStatus(path, status); });
    }
    std::unique_ptr<std::istream> openBinaryFile(const std::string& path) override {
        std::unique_ptr<std::istream> stream =
            forward("openBinaryFile", kResultMayFail, [&] { return m_target.openBinaryFile(path); });
        if (stream == nullptr) return nullptr;
        return std::make_unique<ForwardingTextFile>(*this, std::move(stream), "BinaryFile::read");
    }
    bool writeNewFile(const std::string& path, const std::string& content) override {
        return forward("writeNewFile", kResultMayFail, [&] { return m_target.writeNewFile(path, content); });
    }
    bool createFolder(const std::string& path) override {
        return forward("createFolder", kResultMayFail, [&] { return m_target.createFolder(path); });
    }
    bool replaceFile(const std::string& from, const std::string& to) override {
        return forward("replaceFile", kResultMayFail, [&] { return m_target.replaceFile(from, to); });
    }
    bool removeFile(const std::string& path) override {
        return forward("removeFile", kResultMayFail, [&] { return m_target.removeFile(path); });
    }

    std::optional<std::string> environmentVariable(const std::string& name) override {
        return forward("environmentVariable", kResultMayFail, [&] { return m_target.environmentVariable(name); });
    }
    std::u16string narrowToUtf16(const std::string& text) override {
        return forward("narrowToUtf16", kOnlyThrows, [&] { return m_target.narrowToUtf16(text); });
    }

    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path, RegistryView view) override {
        std::unique_ptr<RegistryKey> key = forward("openLocalMachineKey", kResultMayFail,
                                                   [&] { return m_target.openLocalMachineKey(path, view); });
        if (key == nullptr) return nullptr;
        return std::make_unique<ForwardingRegistryKey>(*this, std::move(key));
    }

    std::optional<std::uint64_t> memoryLimit() override {
        return forward("memoryLimit", kResultMayFail, [&] { return m_target.memoryLimit(); });
    }

    bool memoryStatus(MemoryStatus& status) override {
        return forward("memoryStatus", kResultMayFail, [&] { return m_target.memoryStatus(status); });
    }

    unsigned libraryWidth(const std::string& path) override {
        return forward("libraryWidth", kResultMayFail, [&] { return m_target.libraryWidth(path); });
    }

    std::string libraryProcessor(const std::string& path) override {
        return forward("libraryProcessor", kResultMayFail, [&] { return m_target.libraryProcessor(path); });
    }

    std::string libraryLoadError() override {
        return forward("libraryLoadError", kResultMayFail, [&] { return m_target.libraryLoadError(); });
    }

    std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) override {
        std::unique_ptr<DynamicLibrary> library =
            forward("loadLibrary", kResultMayFail, [&] { return m_target.loadLibrary(path); });
        if (library == nullptr) return nullptr;
        return std::make_unique<ForwardingLibrary>(*this, std::move(library));
    }

    std::unique_ptr<ChildProcess> startProcess(const ProcessRequest& request) override {
        std::unique_ptr<ChildProcess> child =
            forward("startProcess", kResultMayFail, [&] { return m_target.startProcess(request); });
        if (child == nullptr) return nullptr;
        return std::make_unique<ForwardingChild>(*this, std::move(child));
    }
    std::string readStandardInput(std::size_t limit) override {
        return forward("readStandardInput", kResultMayFail, [&] { return m_target.readStandardInput(limit); });
    }

    bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) override {
        return forward(add ? "setConsoleControlHandler(add)" : "setConsoleControlHandler(remove)", kResultMayFail,
                       [&] { return m_target.setConsoleControlHandler(handler, add); });
    }

    // The failure results of a call's result type, by index: false; the
    // empty text, list or optional; null; and for the instance lock each
    // result but Acquired.
    template <typename Result>
    static int failureResultCount() {
        if constexpr (std::is_same_v<Result, InstanceLock>) {
            return 4;
        } else {
            return 1;
        }
    }
    template <typename Result>
    static Result failureResult(int index) {
        if constexpr (std::is_same_v<Result, InstanceLock>) {
            const InstanceLock results[] = {InstanceLock::Failed, InstanceLock::AlreadyExists,
                                            InstanceLock::AccessDenied, InstanceLock::Unusable};
            return results[index];
        } else {
            return Result{};
        }
    }

protected:
    // Every call passes through here before it reaches the target. Returns
    // kProceed to let it go on, or an index below call.failureResults to have
    // it return that failure result instead, without reaching the target; or
    // throws, as a failing call may (std::bad_alloc, say). The default lets
    // every call go on.
    virtual int intercept(const Call& call) {
        static_cast<void>(call);
        return kProceed;
    }

    static constexpr bool kResultMayFail = true;
    static constexpr bool kOnlyThrows = false;

    // Passes one call through intercept() to the target.
    template <typename Invoke>
    auto forward(const char* name, bool resultMayFail, Invoke&& invoke) -> decltype(invoke()) {
        using Result = decltype(invoke());
        if constexpr (std::is_void_v<Result>) {
            static_cast<void>(resultMayFail);
            intercept(Call{name, 0, true});
            return invoke();
        } else {
            const int failures = resultMayFail ? failureResultCount<Result>() : 0;
            const int choice = intercept(Call{name, failures, true});
            if (choice >= 0 && choice < failures) return failureResult<Result>(choice);
            return invoke();
        }
    }

private:
    // The path conventions are const members of Platform; a wrapper that
    // observes them counts those calls all the same.
    PlatformWrapper& self() const { return const_cast<PlatformWrapper&>(*this); }

    class ForwardingRegistryKey final : public RegistryKey {
    public:
        ForwardingRegistryKey(PlatformWrapper& wrapper, std::unique_ptr<RegistryKey> key)
            : m_wrapper(wrapper), m_key(std::move(key)) {}

        bool enumerateSubKey(std::uint32_t index, std::size_t bufferSize, std::string& name) override {
            return m_wrapper.forward("RegistryKey::enumerateSubKey", kResultMayFail,
                                     [&] { return m_key->enumerateSubKey(index, bufferSize, name); });
        }
        bool queryStringValue(const std::string& valueName, std::size_t bufferSize, std::string& value) override {
            return m_wrapper.forward("RegistryKey::queryStringValue", kResultMayFail,
                                     [&] { return m_key->queryStringValue(valueName, bufferSize, value); });
        }

    private:
        PlatformWrapper& m_wrapper;
        std::unique_ptr<RegistryKey> m_key;
    };

    // A file whose every read passes through intercept() as the call
    // readName: it may throw, or fail as a read error does (the stream goes
    // bad, its content so far is no whole file).
    class ForwardingTextFile final : public std::istream {
    public:
        ForwardingTextFile(PlatformWrapper& wrapper, std::unique_ptr<std::istream> file, const char* readName)
            : std::istream(nullptr), m_buffer(wrapper, std::move(file), readName) {
            rdbuf(&m_buffer);
        }

    private:
        class Buffer final : public std::streambuf {
        public:
            Buffer(PlatformWrapper& wrapper, std::unique_ptr<std::istream> file, const char* readName)
                : m_wrapper(wrapper), m_file(std::move(file)), m_readName(readName) {}

        protected:
            int_type underflow() override {
                if (m_wrapper.intercept(Call{m_readName, 1, true}) == 0) {
                    throw std::ios_base::failure("reading the file failed");
                }
                std::streambuf* const source = m_file->rdbuf();
                const std::streamsize got = source == nullptr ? 0 : source->sgetn(m_data, sizeof m_data);
                if (got <= 0) return traits_type::eof();
                setg(m_data, m_data, m_data + got);
                return traits_type::to_int_type(m_data[0]);
            }

        private:
            PlatformWrapper& m_wrapper;
            std::unique_ptr<std::istream> m_file;
            const char* const m_readName;
            char m_data[4096];
        };

        Buffer m_buffer;
    };

    class ForwardingLibrary final : public DynamicLibrary {
    public:
        ForwardingLibrary(PlatformWrapper& wrapper, std::unique_ptr<DynamicLibrary> library)
            : m_wrapper(wrapper), m_library(std::move(library)) {}

        Symbol symbol(const std::string& name) override {
            return m_wrapper.forward("DynamicLibrary::symbol", kResultMayFail, [&] { return m_library->symbol(name); });
        }

    private:
        PlatformWrapper& m_wrapper;
        std::unique_ptr<DynamicLibrary> m_library;
    };

    class ForwardingChild final : public ChildProcess {
    public:
        ForwardingChild(PlatformWrapper& wrapper, std::unique_ptr<ChildProcess> child)
            : m_wrapper(wrapper), m_child(std::move(child)) {}

        bool wait(std::uint32_t milliseconds, int& exitCode) override {
            return m_wrapper.forward("ChildProcess::wait", kResultMayFail,
                                     [&] { return m_child->wait(milliseconds, exitCode); });
        }
        bool kill() override {
            return m_wrapper.forward("ChildProcess::kill", kResultMayFail, [&] { return m_child->kill(); });
        }

    private:
        PlatformWrapper& m_wrapper;
        std::unique_ptr<ChildProcess> m_child;
    };

    Platform& m_target;
};

}  // namespace launcher

#endif
