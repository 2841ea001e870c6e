/*
 * Serves a regular file through an istream whose buffer refills from the descriptor on demand.
 * open() checks the descriptor and hands it to the stream, whose Buffer closes it. In text mode,
 * underflow() carries a carriage return at the end of a piece over to the next refill.
 */
#include "platform/posix/PosixTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ios>

namespace launcher {

std::unique_ptr<std::istream> PosixTextFile::open(const std::string& path, Mode mode) {
    // Without O_NONBLOCK, opening a FIFO waits until some process opens it
    // for writing, which may be never.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    // Checking the open descriptor rather than the path judges the very file that will be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<std::istream>(new PosixTextFile(fd, mode));
}

// The base is constructed before m_buffer, so it starts without a buffer; rdbuf() then attaches it
// and clears the badbit set by the null one.
PosixTextFile::PosixTextFile(int fd, Mode mode) : std::istream(nullptr), m_buffer(fd, mode) { rdbuf(&m_buffer); }

PosixTextFile::~PosixTextFile() = default;

PosixTextFile::Buffer::~Buffer() { ::close(m_fd); }

PosixTextFile::Buffer::int_type PosixTextFile::Buffer::underflow() {
    // A piece can yield no text, such as a single carriage return, so reading goes on until there
    // is a character or the end.
    while (gptr() == egptr()) {
        if (m_endOfFile) {
            if (!m_pendingCarriageReturn) {
                return traits_type::eof();
            }
            m_pendingCarriageReturn = false;
            m_text[0] = '\r';
            setg(m_text, m_text, m_text + 1);
            break;
        }
        ssize_t got = 0;
        do {
            got = ::read(m_fd, m_raw, sizeof m_raw);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            // The istream turns this into badbit: the reader must not take
            // a file it could not read to the end for a shorter one.
            throw std::ios_base::failure("reading the file failed");
        }
        if (got == 0) {
            m_endOfFile = true;
            continue;
        }
        const std::size_t size = static_cast<std::size_t>(got);
        if (m_mode == Mode::Binary) {
            setg(m_raw, m_raw, m_raw + size);
            break;
        }
        char* out = m_text;
        if (m_pendingCarriageReturn) {
            m_pendingCarriageReturn = false;
            if (m_raw[0] != '\n') {
                *out++ = '\r';
            }
        }
        for (std::size_t i = 0; i < size; ++i) {
            const char c = m_raw[i];
            if (c == '\r') {
                // After the pieces "ab\r" and "\ncd" the reader has "ab\ncd"; had the second been
                // "cd", it would have "ab\rcd".
                if (i + 1 == size) {
                    m_pendingCarriageReturn = true;
                    break;
                }
                if (m_raw[i + 1] == '\n') {
                    continue;
                }
            }
            *out++ = c;
        }
        setg(m_text, m_text, out);
    }
    return traits_type::to_int_type(*gptr());
}

}  // namespace launcher
