#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXTEXTFILE_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_POSIXTEXTFILE_H

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

namespace launcher {

// A regular file read in text mode as Windows reads it (a carriage return
// directly before a line feed is dropped, a lone one stays), piece by piece
// as the reader asks for it: a reader that stops early (at an over-long line)
// never reads, nor holds, the rest of the file.
//
// A read error is not taken for the end of the file: the stream goes bad.
// Opened in binary mode, the bytes come as they are.
class PosixTextFile final : public std::istream {
public:
    enum class Mode { Text, Binary };

    // Null when the path cannot be opened, or names anything but a regular
    // file: a folder, a FIFO (whose open would wait for a writer for good), a
    // device such as /dev/zero (which never ends).
    static std::unique_ptr<std::istream> open(const std::string& path, Mode mode = Mode::Text);

    PosixTextFile(const PosixTextFile&) = delete;
    PosixTextFile& operator=(const PosixTextFile&) = delete;
    ~PosixTextFile() override;

private:
    PosixTextFile(int fd, Mode mode);

    class Buffer final : public std::streambuf {
    public:
        Buffer(int fd, Mode mode) : m_fd(fd), m_mode(mode) {}
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer() override;

    protected:
        int_type underflow() override;

    private:
        static constexpr std::size_t kChunk = 65536;

        int m_fd;
        const Mode m_mode;
        bool m_endOfFile = false;
        // The last byte read was a carriage return; whether it stays depends
        // on the first byte of the next piece.
        bool m_pendingCarriageReturn = false;
        char m_raw[kChunk];
        char m_text[kChunk + 1];  // one more for a pending carriage return
    };

    Buffer m_buffer;
};

}  // namespace launcher

#endif
