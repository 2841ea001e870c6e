#ifndef CASHVIGIL_LAUNCHER_PLATFORM_PLATFORM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// Everything the launcher needs from the operating system goes through this
// one interface. startup/, configuration/ and jvm/ include no OS header; they
// get a Platform& from the entry point (the real backend) or from a test (the
// in-memory FakePlatform, possibly wrapped by a fault-injecting PlatformWrapper).
//
// Threads: every call is made on the launcher's first thread, except the
// console-control handler, which a backend runs on a thread of its own.
//
// Failures: calls report expected failures through their result (false, null,
// empty). A call may also throw (std::bad_alloc, or anything a test injects);
// the core's catch-all handlers turn such throws into the launcher's messages.
class Platform {
public:
    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    virtual ~Platform() = default;

    // ---- Path conventions -------------------------------------------------

    // Separator between folders in a path: '\\' on Windows, '/' on POSIX.
    virtual char pathSeparator() const = 0;

    // Separator between the elements of a path list (class path, library
    // path): ';' on Windows, ':' on POSIX.
    virtual char pathListSeparator() const = 0;

    // True where file names match in any letter case (Windows), so a path may
    // be lower-cased without naming another file; false on POSIX.
    virtual bool caseInsensitiveFileNames() const = 0;

    // The family of operating system, for the conventions the core follows
    // there (how a Java runtime lays out its files, for one).
    enum class OperatingSystem { Windows, Posix };
    virtual OperatingSystem operatingSystem() const = 0;

    // ---- Single instance --------------------------------------------------

    enum class InstanceLock {
        Acquired,       // this process now holds the name
        AlreadyExists,  // another process holds it (ERROR_ALREADY_EXISTS)
        AccessDenied,   // the name may not be opened (ERROR_ACCESS_DENIED)
        Unusable,       // (POSIX) the lock file is there but cannot serve: a
                        // link, a file of another user (instanceLockProblem)
        Failed          // any other failure; start-up goes on without the lock
    };

    // Creates or opens the process-wide single-instance lock of that name
    // (Windows: CreateMutexA, default security, not initially owned, then
    // GetLastError). A lock that was acquired is never released by the
    // caller: the operating system drops it when the process ends. A name
    // found taken is not held on by the call (so it is free once its holder
    // has ended, and may be asked for again).
    virtual InstanceLock createInstanceLock(const std::string& name) = 0;

    // Why the last createInstanceLock answered Unusable, naming the file;
    // empty otherwise.
    virtual std::string instanceLockProblem() = 0;

    // ---- Process ----------------------------------------------------------

    // Full path of the running executable (Windows: GetModuleFileNameA of
    // the process's own module, at most 260 characters). Empty on failure.
    virtual std::string executablePath() = 0;

    // The process id (GetCurrentProcessId / getpid).
    virtual std::uint32_t processId() = 0;

    // Shows the error box and returns once the user has dismissed it
    // (Windows: MessageBoxA, no owner, OK button and warning icon, 0x30).
    // The POSIX backend writes one line "caption: text" to standard error.
    virtual void showErrorBox(const std::string& caption, const std::string& text) = 0;

    // Ends the process with this exit code through the C runtime's normal
    // exit, so registered exit-time clean-up runs. Never returns. A test
    // platform ends the "process" by throwing ProcessExit (ProcessExit.h),
    // which core code must let pass (see Guarded.h).
    [[noreturn]] virtual void exitProcess(int exitCode) = 0;

    // ---- Current folder ---------------------------------------------------

    // The current folder (C runtime _getcwd / getcwd). Empty on failure.
    virtual std::string currentDirectory() = 0;

    // Changes the current folder; false on failure.
    virtual bool setCurrentDirectory(const std::string& path) = 0;

    // ---- Files ------------------------------------------------------------

    struct DirectoryEntry {
        std::string name;  // file name only, without its folder
        bool isDirectory = false;
    };

    // Directory search for a pattern (C runtime _findfirst/_findnext): the
    // last path component may hold the wildcards '*' and '?', matched as the
    // platform's directory search does it (letters in any case). Returns the
    // entries in the order the search yields them; empty when the folder does
    // not exist, nothing matches, or the search fails. A search for "*" lists
    // a folder; on Windows it yields the entries "." and ".." as well.
    virtual std::vector<DirectoryEntry> findFiles(const std::string& pattern) = 0;

    // Opens a text file for reading in text mode (a carriage return directly
    // before a line feed is dropped), sharing read and write access with other
    // processes. Null when the file cannot be opened, or (POSIX) is no
    // regular file: a FIFO or a device is refused at once, not waited for or
    // read without end. The stream reads the file as it is consumed; a read
    // error makes it bad (or throws std::ios_base::failure from its buffer)
    // rather than end it early.
    virtual std::unique_ptr<std::istream> openTextFile(const std::string& path) = 0;

    // Appends the text to the file, creating it when missing (text mode: a
    // line feed becomes the platform's line end). False on failure. A file it
    // creates is for its owner alone (the debug file holds every JVM
    // option): mode 0600 on POSIX; on Windows it gets the access list of its
    // folder, which under the user's profile admits that user alone.
    virtual bool appendToFile(const std::string& path, const std::string& text) = 0;

    // The absolute path of an existing file or folder with every link
    // followed and "." and ".." resolved (POSIX realpath; Windows: its full
    // path). Empty when it does not exist or cannot be resolved.
    virtual std::string realPath(const std::string& path) = 0;

    // True when the path names a regular file, links followed: false for a
    // folder, a FIFO, a device, a broken link, or nothing at all.
    virtual bool isRegularFile(const std::string& path) = 0;

    // What fileStatus tells of a regular file.
    struct FileStatus {
        std::uint64_t size = 0;
        // The time of the last change of its content, in nanoseconds since
        // 1970 (UTC), at the file system's resolution.
        std::int64_t modified = 0;
    };

    // Size and modification time of a regular file, links followed (POSIX
    // stat; Windows GetFileAttributesExW). False for a folder, a FIFO, a
    // device, a broken link, nothing at all, or when the query fails.
    virtual bool fileStatus(const std::string& path, FileStatus& status) = 0;

    // Opens a file for reading its bytes as they are (binary mode), sharing
    // read access (and, on Windows, deletion: a file being read may still be
    // replaced). Null when it cannot be opened or is no regular file. Like
    // openTextFile's stream, a read error makes the stream bad rather than
    // end it early.
    virtual std::unique_ptr<std::istream> openBinaryFile(const std::string& path) = 0;

    // Creates a new file holding exactly these bytes, for its owner alone (as
    // appendToFile makes its files), and has them written through to the disk
    // before it returns (fsync; FlushFileBuffers). Fails when anything of that
    // name exists already. False on any failure, and then no file of that
    // name is left behind by this call.
    virtual bool writeNewFile(const std::string& path, const std::string& content) = 0;

    // Creates one folder (its parent must exist), for its owner alone (POSIX
    // mode 0700; Windows: the access list of its parent). True when the
    // folder exists afterwards, also when it did before; false otherwise
    // (the name is taken by a file, the parent is missing or not writable).
    virtual bool createFolder(const std::string& path) = 0;

    // Moves a file to another name in the same folder, replacing a file of
    // that name in one step: a reader sees the old file or the new one, never
    // neither or a mixture (POSIX rename; Windows MoveFileExW with
    // MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH, a read-only
    // target's attribute cleared first). False on failure; the source then
    // keeps its name where the system allows it.
    virtual bool replaceFile(const std::string& from, const std::string& to) = 0;

    // Removes a file (not a folder), read-only or not (POSIX unlink; Windows
    // DeleteFileW, a read-only attribute cleared first). True when no file
    // of that name is left, also when there was none; false on failure (on
    // Windows a file that is mapped by a running process cannot be removed).
    virtual bool removeFile(const std::string& path) = 0;

    // ---- Environment ------------------------------------------------------

    // The value of an environment variable of the launcher's process, looked
    // up as the platform does it (getenv). Empty optional when not set.
    virtual std::optional<std::string> environmentVariable(const std::string& name) = 0;

    // Converts narrow text (the system's ANSI code page on Windows, UTF-8 on
    // POSIX) to UTF-16. Never fails: an unconvertible byte becomes U+FFFD.
    virtual std::u16string narrowToUtf16(const std::string& text) = 0;

    // ---- Registry (read only, under HKEY_LOCAL_MACHINE) -------------------

    class RegistryKey {
    public:
        RegistryKey() = default;
        RegistryKey(const RegistryKey&) = delete;
        RegistryKey& operator=(const RegistryKey&) = delete;
        virtual ~RegistryKey() = default;  // closes the key

        // Name of the direct sub-key at that index (RegEnumKeyExA) read into a
        // buffer of bufferSize bytes, terminating zero included. False when the
        // call does not succeed: no more items, a name too long for the
        // buffer, or any other error.
        virtual bool enumerateSubKey(std::uint32_t index, std::size_t bufferSize,
                                     std::string& name) = 0;

        // A string value of this key (RegQueryValueExA) read into a buffer of
        // bufferSize bytes, terminating zero included; taken literally (an
        // expandable string is not expanded). False when the value is missing,
        // not a string, too long for the buffer, or unreadable.
        virtual bool queryStringValue(const std::string& valueName, std::size_t bufferSize,
                                      std::string& value) = 0;
    };

    // Which registry view a key is opened in.
    enum class RegistryView {
        OwnWidth,   // the view of the process's own width (no view flag)
        OtherWidth  // the view of the other width: the 64-bit view for a 32-bit
                    // process (KEY_WOW64_64KEY), the 32-bit view for a 64-bit one
                    // (KEY_WOW64_32KEY); on a 32-bit Windows, which has one view
                    // only, the same keys as OwnWidth
    };

    // Opens a key under HKEY_LOCAL_MACHINE for reading (KEY_READ) in the given
    // view. Null when it cannot be opened. POSIX has no registry: always null.
    virtual std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path,
                                                             RegistryView view) = 0;

    // ---- Memory -----------------------------------------------------------

    struct MemoryStatus {
        std::uint64_t totalPhysicalBytes = 0;
        std::uint64_t availablePhysicalBytes = 0;
    };

    // The memory limit of the process's control group, in bytes: on Linux
    // the smallest of cgroup v2's memory.max or v1's memory.limit_in_bytes
    // along the group's path ("max", or a v1 figure beyond any machine, is
    // no limit). Empty when there is none or it cannot be read; always empty
    // on Windows.
    virtual std::optional<std::uint64_t> memoryLimit() = 0;

    // Queries the physical memory afresh (GlobalMemoryStatusEx; POSIX:
    // MemTotal and MemAvailable of the kernel). False when the query fails.
    virtual bool memoryStatus(MemoryStatus& status) = 0;

    // ---- Dynamic libraries ------------------------------------------------

    using Symbol = void (*)();

    class DynamicLibrary {
    public:
        DynamicLibrary() = default;
        DynamicLibrary(const DynamicLibrary&) = delete;
        DynamicLibrary& operator=(const DynamicLibrary&) = delete;
        virtual ~DynamicLibrary() = default;  // unloads (FreeLibrary / dlclose)

        // An exported function by its plain name (GetProcAddress / dlsym);
        // null when the library does not export it.
        virtual Symbol symbol(const std::string& name) = 0;
    };

    // The width in bits (32 or 64) of the code in the library at that path,
    // read from its headers without loading it (ELF's class, a PE's Machine;
    // see ImageWidth.h). 0 when the file cannot be read or is no library of
    // a known processor. A library of another width than the process's
    // cannot be loaded into it.
    virtual unsigned libraryWidth(const std::string& path) = 0;

    // The processor the code of the library at that path is for, read from
    // its headers without loading it (imageProcessor, ImageWidth.h: "x86-64",
    // "arm64", ...). Empty when the file cannot be read or is no library.
    virtual std::string libraryProcessor(const std::string& path) = 0;

    // The processor this program's code is for, named as libraryProcessor
    // names them.
    static std::string ownProcessor() {
#if defined(__x86_64__) || defined(_M_X64)
        return "x86-64";
#elif defined(__i386__) || defined(_M_IX86)
        return "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
        return "arm64";
#elif defined(__arm__) || defined(_M_ARM)
        return "arm";
#elif defined(__powerpc64__)
        return "ppc64";
#elif defined(__s390x__)
        return "s390x";
#elif defined(__riscv)
        return "riscv";
#else
#error "Unknown processor: add its name"
#endif
    }

    // Loads the library at that path into the process (LoadLibraryA /
    // dlopen): the file the path names, a relative path taken from the
    // current folder, never a name for the system's library search. Null when
    // it cannot be loaded, or is damaged so that loading it would crash the
    // process (a file cut short).
    virtual std::unique_ptr<DynamicLibrary> loadLibrary(const std::string& path) = 0;

    // Why the last loadLibrary that returned null failed, in the loader's
    // words (dlerror; the system message of GetLastError), for messages.
    virtual std::string libraryLoadError() = 0;

    // ---- Child processes ---------------------------------------------------

    // What startProcess starts.
    struct ProcessRequest {
        // The program file's full path (never looked up on a search path).
        std::string program;
        // Its arguments after its own name, each passed on as one argument
        // (Windows: quoted by the rules CommandLineToArgvW reads them with).
        std::vector<std::string> arguments;
        // Given on its standard input through a pipe, which is closed after
        // it; the child reads its end of file after the text.
        std::string input;
        // Where its standard output and error go: appended to this file
        // (created for its owner alone, as appendToFile does), or to the
        // null device when empty.
        std::string outputFile;
        // Outlives the launcher untouched by what ends it: its own session,
        // out of the terminal's reach (POSIX setsid); no console and no
        // window of its own (Windows CREATE_NO_WINDOW).
        bool detached = false;
    };

    // A child process that was started. Destroying it forgets the child,
    // which runs on (a detached one is the system's to reap once the
    // launcher has ended).
    class ChildProcess {
    public:
        ChildProcess() = default;
        ChildProcess(const ChildProcess&) = delete;
        ChildProcess& operator=(const ChildProcess&) = delete;
        virtual ~ChildProcess() = default;

        // Waits at most that many milliseconds for the child to end (POSIX
        // waitpid; Windows WaitForSingleObject and GetExitCodeProcess). True
        // with its exit code when it has ended (a child ended by a signal:
        // 128 plus the signal); false when it still runs or the wait fails.
        virtual bool wait(std::uint32_t milliseconds, int& exitCode) = 0;

        // Ends the child at once (SIGKILL; TerminateProcess) and waits for
        // its end. False when it cannot be ended.
        virtual bool kill() = 0;
    };

    // Starts a program as a child process with only its standard input,
    // output and error open (no other descriptor or handle of the launcher
    // is inherited: not the single-instance lock, not the JVM's files), in
    // the launcher's environment and current folder. Null when it cannot be
    // started (no such program, no resources).
    virtual std::unique_ptr<ChildProcess> startProcess(const ProcessRequest& request) = 0;

    // The launcher's standard input, read to its end or to at most limit
    // bytes. Empty when there is none or it cannot be read.
    virtual std::string readStandardInput(std::size_t limit) = 0;

    // ---- Console control --------------------------------------------------

    // Console-control event types, as Windows numbers them.
    enum ConsoleEvent : std::uint32_t {
        CtrlC = 0,
        CtrlBreak = 1,
        CtrlClose = 2,
        CtrlLogoff = 5,
        CtrlShutdown = 6
    };

    // Returns true when the event was handled (no further handler runs).
    using ConsoleControlHandler = bool (*)(std::uint32_t eventType);

    // Adds (add = true) or removes (add = false) a console-control handler
    // (SetConsoleCtrlHandler). The handler runs on a thread of the backend,
    // never inside a signal handler, while the first thread may be blocked.
    // POSIX: SIGINT is CtrlC, SIGHUP CtrlClose, SIGTERM CtrlShutdown; adding
    // takes these signals over from whatever handled them before (the JVM
    // included). False on failure.
    virtual bool setConsoleControlHandler(ConsoleControlHandler handler, bool add) = 0;
};

}  // namespace launcher

#endif
