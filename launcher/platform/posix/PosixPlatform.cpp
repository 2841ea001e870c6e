#include "platform/posix/PosixPlatform.h"

#include "platform/posix/ConsoleSignalRelay.h"
#include "platform/posix/PosixChildProcess.h"
#include "platform/posix/ElfImage.h"
#include "platform/posix/PosixDynamicLibrary.h"
#include "platform/posix/PosixTextFile.h"
#include "platform/posix/SigpipeHeldBack.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

namespace launcher {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes all of the text to a descriptor; false on failure.
bool writeAll(int fd, const std::string& text) { return SigpipeHeldBack::writeAll(fd, text); }

// Reads a whole file; false when it cannot be opened or read, or is a folder.
bool readWholeFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

// A folder nobody but this user can plant files in: a directory owned by the
// user, with none of the permission bits in forbiddenMode.
bool isPrivateFolder(const std::string& path, mode_t forbiddenMode) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & forbiddenMode) == 0;
}

// Where the single-instance lock files live: the user's runtime folder when it
// is private, else the user's home folder; empty when neither is usable.
std::string lockFolder() {
    const char* const runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir != nullptr && runtimeDir[0] == '/' &&
        isPrivateFolder(runtimeDir, S_IRWXG | S_IRWXO)) {
        return runtimeDir;
    }
    const passwd* const user = ::getpwuid(::getuid());
    if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/' &&
        isPrivateFolder(user->pw_dir, S_IWGRP | S_IWOTH)) {
        return user->pw_dir;
    }
    return {};
}

// A file name made from the lock name: characters that could leave the folder
// or hide the file become '_'.
std::string lockFileName(const std::string& name) {
    std::string file = ".";
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        file += plain ? c : '_';
    }
    return file + ".lock";
}

bool hasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

void appendUtf16(std::u16string& out, std::uint32_t codePoint) {
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
    } else {
        codePoint -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
        out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
}

// Parses "Name:   12345 kB" lines of /proc/meminfo; false when absent.
bool meminfoBytes(const std::string& content, const std::string& key, std::uint64_t& bytes) {
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, key.size() + 1, key + ":") != 0) {
            continue;
        }
        std::istringstream fields(line.substr(key.size() + 1));
        std::uint64_t kib = 0;
        if (!(fields >> kib)) {
            return false;
        }
        bytes = kib * 1024;
        return true;
    }
    return false;
}

}  // namespace

void PosixPlatform::openClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number: this one, as the lower ones
        // are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

Platform::InstanceLock PosixPlatform::createInstanceLock(const std::string& name) {
    // A per-user lock file in a folder only this user can write to: nobody
    // else can take the name away or plant a link where the file should be.
    // flock() locks die with the process, so a crashed launcher never leaves
    // the name taken.
    const std::string folder = lockFolder();
    if (folder.empty() || name.empty()) {
        return InstanceLock::Failed;
    }
    const std::string path = folder + "/" + lockFileName(name);
    // Read-only: flock() needs no more, and nothing is ever written to it.
    m_instanceLockProblem.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) {
            m_instanceLockProblem = path + " is a symbolic link";
        } else if (error == EACCES || error == EPERM) {
            m_instanceLockProblem = path + " may not be opened (" + std::strerror(error) + ")";
        } else {
            return InstanceLock::Failed;
        }
        return InstanceLock::Unusable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        m_instanceLockProblem = path + (!S_ISREG(info.st_mode) ? " is not a regular file" : " belongs to another user");
        ::close(fd);
        return InstanceLock::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? InstanceLock::AlreadyExists : InstanceLock::Failed;
    }
    // The descriptor stays open (and locked) until the process ends.
    return InstanceLock::Acquired;
}

std::string PosixPlatform::executablePath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::uint32_t PosixPlatform::processId() { return static_cast<std::uint32_t>(::getpid()); }

void PosixPlatform::showErrorBox(const std::string& caption, const std::string& text) {
    // One write, so that the line is not interleaved with the JVM's output.
    writeAll(STDERR_FILENO, caption + ": " + text + "\n");
}

void PosixPlatform::exitProcess(int exitCode) { std::exit(exitCode); }

std::string PosixPlatform::currentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(&buffer[0], buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool PosixPlatform::setCurrentDirectory(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

std::vector<Platform::DirectoryEntry> PosixPlatform::findFiles(const std::string& pattern) {
    std::vector<DirectoryEntry> entries;
    const std::size_t slash = pattern.rfind('/');
    const std::string namePattern =
        slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (namePattern.empty()) {
        return entries;
    }
    if (!hasWildcard(namePattern)) {
        // No wildcard: an existence test of exactly that path.
        struct stat info {};
        if (::lstat(pattern.c_str(), &info) == 0) {
            struct stat target {};
            const bool folder = ::stat(pattern.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
            entries.push_back({namePattern, folder});
        }
        return entries;
    }
    std::string folder;
    if (slash == std::string::npos) {
        folder = ".";
    } else {
        folder = slash == 0 ? "/" : pattern.substr(0, slash);
    }
    DIR* const dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return entries;
    }
    const std::string prefix = folder == "/" ? folder : folder + "/";
    while (const dirent* const entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (::fnmatch(namePattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) != 0) {
            continue;
        }
        entries.push_back({name, isDirectory(prefix + name)});
    }
    ::closedir(dir);
    // readdir's order is arbitrary; callers see a stable one.
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

std::unique_ptr<std::istream> PosixPlatform::openTextFile(const std::string& path) {
    return PosixTextFile::open(path);
}

bool PosixPlatform::appendToFile(const std::string& path, const std::string& text) {
    // Only a regular file (or a new one) is written: without O_NONBLOCK the
    // open of a FIFO waits for a reader, for good if none comes, and a pipe
    // or a device is no place for a debug file or a report. A new file is
    // for its owner alone: the debug file holds every JVM option, passwords
    // given as system properties included.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    const bool written = writeAll(fd, text);
    return ::close(fd) == 0 && written;
}

std::string PosixPlatform::realPath(const std::string& path) {
    char* const resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool PosixPlatform::isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PosixPlatform::fileStatus(const std::string& path, FileStatus& status) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

std::unique_ptr<std::istream> PosixPlatform::openBinaryFile(const std::string& path) {
    return PosixTextFile::open(path, PosixTextFile::Mode::Binary);
}

bool PosixPlatform::writeNewFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) == 0 && written) return true;
    ::unlink(path.c_str());
    return false;
}

bool PosixPlatform::createFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    return errno == EEXIST && isDirectory(path);
}

bool PosixPlatform::replaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixPlatform::removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    return errno == ENOENT;
}

std::optional<std::string> PosixPlatform::environmentVariable(const std::string& name) {
    const char* const value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::u16string PosixPlatform::narrowToUtf16(const std::string& text) {
    // UTF-8, strictly: overlong forms, surrogates and values above U+10FFFF
    // are invalid; each maximal invalid piece becomes one U+FFFD.
    std::u16string out;
    out.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        std::size_t taken = 1;
        while (taken < length && i + taken < size) {
            const unsigned char next = byte(i + taken);
            const unsigned char min = taken == 1 ? low : 0x80;
            const unsigned char max = taken == 1 ? high : 0xBF;
            if (next < min || next > max) {
                break;
            }
            codePoint = (codePoint << 6) | (next & 0x3Fu);
            ++taken;
        }
        if (taken == length) {
            appendUtf16(out, codePoint);
        } else {
            out += u'\uFFFD';
        }
        i += taken;
    }
    return out;
}

std::unique_ptr<Platform::RegistryKey> PosixPlatform::openLocalMachineKey(const std::string&,
                                                                         RegistryView) {
    return nullptr;  // no registry here
}

bool PosixPlatform::memoryStatus(MemoryStatus& status) {
    std::string content;
    if (!readWholeFile("/proc/meminfo", content)) {
        return false;
    }
    MemoryStatus read;
    if (!meminfoBytes(content, "MemTotal", read.totalPhysicalBytes)) {
        return false;
    }
    // Kernels before 3.14 have no MemAvailable; MemFree is the nearest.
    if (!meminfoBytes(content, "MemAvailable", read.availablePhysicalBytes) &&
        !meminfoBytes(content, "MemFree", read.availablePhysicalBytes)) {
        return false;
    }
    status = read;
    return true;
}

std::optional<std::uint64_t> PosixPlatform::memoryLimit() {
    std::string self;
    if (!readWholeFile("/proc/self/cgroup", self)) return std::nullopt;
    return cgroupMemoryLimit(self, [](const std::string& path) -> std::optional<std::string> {
        std::string content;
        if (!readWholeFile("/sys/fs/cgroup" + path, content)) return std::nullopt;
        return content;
    });
}

std::optional<std::uint64_t> PosixPlatform::cgroupMemoryLimit(
    const std::string& selfCgroup, const std::function<std::optional<std::string>(const std::string&)>& readFile) {
    // A limit file holds a number of bytes, or "max" (v2) for none.
    const auto limitIn = [&](const std::string& path) -> std::optional<std::uint64_t> {
        const std::optional<std::string> text = readFile(path);
        if (!text) return std::nullopt;
        std::istringstream in(*text);
        std::uint64_t bytes = 0;
        if (!(in >> bytes)) return std::nullopt;  // "max", or nothing readable
        return bytes;
    };
    // The smallest limit from the group up to the root of the hierarchy: a
    // systemd unit or a container sets it on a group above the process's.
    const auto smallestAlong = [&](const std::string& mount, std::string group,
                                   const std::string& file) -> std::optional<std::uint64_t> {
        std::optional<std::uint64_t> smallest;
        for (;;) {
            while (group.size() > 1 && group.back() == '/') group.pop_back();
            const std::string folder = group == "/" ? mount : mount + group;
            const std::optional<std::uint64_t> limit = limitIn(folder + "/" + file);
            if (limit && (!smallest || *limit < *smallest)) smallest = limit;
            if (group.empty() || group == "/") break;
            const std::string::size_type slash = group.rfind('/');
            group = slash == std::string::npos || slash == 0 ? "/" : group.substr(0, slash);
        }
        return smallest;
    };
    std::optional<std::uint64_t> result;
    std::istringstream lines(selfCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        // "<id>:<controllers>:<path>"; v2's one line is "0::<path>".
        const std::string::size_type first = line.find(':');
        const std::string::size_type second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        std::optional<std::uint64_t> limit;
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            limit = smallestAlong("", group, "memory.max");
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            limit = smallestAlong("/memory", group, "memory.limit_in_bytes");
        }
        if (limit && (!result || *limit < *result)) result = limit;
    }
    return result;
}

unsigned PosixPlatform::libraryWidth(const std::string& path) { return ElfImage::width(path); }

std::string PosixPlatform::libraryProcessor(const std::string& path) { return ElfImage::processor(path); }

std::unique_ptr<Platform::DynamicLibrary> PosixPlatform::loadLibrary(const std::string& path) {
    return PosixDynamicLibrary::load(path, m_libraryLoadError);
}

std::string PosixPlatform::libraryLoadError() { return m_libraryLoadError; }

bool PosixPlatform::setConsoleControlHandler(ConsoleControlHandler handler, bool add) {
    ConsoleSignalRelay& relay = ConsoleSignalRelay::instance();
    return add ? relay.add(handler) : relay.remove(handler);
}

std::unique_ptr<Platform::ChildProcess> PosixPlatform::startProcess(const ProcessRequest& request) {
    return PosixChildProcess::start(request);
}

std::string PosixPlatform::readStandardInput(std::size_t limit) {
    std::string text;
    char buffer[4096];
    while (text.size() < limit) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, std::min(sizeof buffer, limit - text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string();
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace launcher
