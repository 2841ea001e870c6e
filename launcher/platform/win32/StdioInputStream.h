#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_STDIOINPUTSTREAM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_STDIOINPUTSTREAM_H

#include <cstdio>
#include <istream>
#include <streambuf>

namespace launcher {

// An input stream over a C runtime FILE, which it owns and closes. With
// dropCarriageReturns, a carriage return directly before a line feed is
// dropped, as text mode does; the FILE itself is meant to be opened in
// binary mode, because the C runtime's text mode also takes a Ctrl+Z byte
// for the end of the file and would silently drop every line after it. A
// read error is not taken for the end of the file: the stream goes bad.
class StdioInputStream final : public std::istream {
public:
    explicit StdioInputStream(std::FILE* file, bool dropCarriageReturns = false);
    StdioInputStream(const StdioInputStream&) = delete;
    StdioInputStream& operator=(const StdioInputStream&) = delete;
    ~StdioInputStream() override;

private:
    class Buffer final : public std::streambuf {
    public:
        Buffer(std::FILE* file, bool dropCarriageReturns)
            : m_file(file), m_dropCarriageReturns(dropCarriageReturns) {}
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer() override;

    protected:
        int_type underflow() override;

    private:
        std::FILE* m_file;
        bool m_dropCarriageReturns;
        // A carriage return that ended the last read: whether it is dropped
        // depends on the first byte of the next one.
        bool m_pendingCarriageReturn = false;
        bool m_endOfFile = false;
        char m_raw[4096];
        char m_data[sizeof m_raw + 1];  // room for a pending carriage return
    };

    Buffer m_buffer;
};

}  // namespace launcher

#endif
