#ifndef CASHVIGIL_LAUNCHER_PLATFORM_WIN32_STDIOINPUTSTREAM_H
#define CASHVIGIL_LAUNCHER_PLATFORM_WIN32_STDIOINPUTSTREAM_H

#include <cstdio>
#include <istream>
#include <streambuf>

namespace launcher {

// An input stream over a C runtime FILE, which it owns and closes. The FILE's
// own mode (text or binary) decides how line ends are read. A read error is
// not taken for the end of the file: the stream goes bad.
class StdioInputStream final : public std::istream {
public:
    explicit StdioInputStream(std::FILE* file);
    StdioInputStream(const StdioInputStream&) = delete;
    StdioInputStream& operator=(const StdioInputStream&) = delete;
    ~StdioInputStream() override;

private:
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(std::FILE* file) : m_file(file) {}
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer() override;

    protected:
        int_type underflow() override;

    private:
        std::FILE* m_file;
        char m_data[4096];
    };

    Buffer m_buffer;
};

}  // namespace launcher

#endif
