#include "platform/posix/ElfImage.h"

#include "platform/ImageWidth.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace launcher {

namespace {

// Reads exactly size bytes at offset; false when the file holds fewer.
bool readAt(int fd, void* to, std::size_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// True when [offset, offset + size) lies inside a file of fileSize bytes.
bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

// Checks the headers of one ELF class (Elf32_* or Elf64_*).
template <typename Header, typename ProgramHeader>
bool segmentsPresent(int fd, std::uint64_t fileSize) {
    Header header{};
    if (!readAt(fd, &header, sizeof header, 0)) {
        return false;
    }
    // The loader refuses another program header size by itself, before it
    // maps anything.
    if (header.e_phentsize != sizeof(ProgramHeader)) {
        return true;
    }
    const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(ProgramHeader);
    if (!inside(header.e_phoff, tableSize, fileSize)) {
        return false;
    }
    std::vector<ProgramHeader> table(header.e_phnum);
    if (!table.empty() && !readAt(fd, table.data(), tableSize, header.e_phoff)) {
        return false;
    }
    for (const ProgramHeader& segment : table) {
        if (segment.p_type == PT_LOAD && !inside(segment.p_offset, segment.p_filesz, fileSize)) {
            return false;
        }
    }
    return true;
}

}  // namespace

unsigned ElfImage::width(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    struct stat info {};
    unsigned result = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        result = imageWidth([fd](std::uint64_t offset, void* out, std::size_t size) {
            return readAt(fd, out, size, offset);
        });
    }
    ::close(fd);
    return result;
}

std::string ElfImage::processor(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::string();
    }
    struct stat info {};
    std::string result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        result = imageProcessor([fd](std::uint64_t offset, void* out, std::size_t size) {
            return readAt(fd, out, size, offset);
        });
    }
    ::close(fd);
    return result;
}

bool ElfImage::mayBeLoaded(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool result = false;
    unsigned char ident[EI_NIDENT] = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto fileSize = static_cast<std::uint64_t>(info.st_size);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        constexpr unsigned char kNativeData = ELFDATA2LSB;
#else
        constexpr unsigned char kNativeData = ELFDATA2MSB;
#endif
        if (!readAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
            ident[EI_DATA] != kNativeData) {
            // No ELF object of this machine's byte order: dlopen refuses it
            // from its header alone.
            result = true;
        } else if (ident[EI_CLASS] == ELFCLASS64) {
            result = segmentsPresent<Elf64_Ehdr, Elf64_Phdr>(fd, fileSize);
        } else if (ident[EI_CLASS] == ELFCLASS32) {
            result = segmentsPresent<Elf32_Ehdr, Elf32_Phdr>(fd, fileSize);
        } else {
            result = true;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace launcher
