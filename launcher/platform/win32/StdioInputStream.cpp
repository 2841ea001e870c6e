#include "platform/win32/StdioInputStream.h"

#include <ios>

namespace launcher {

StdioInputStream::StdioInputStream(std::FILE* file) : std::istream(nullptr), m_buffer(file) {
    rdbuf(&m_buffer);
}

StdioInputStream::~StdioInputStream() = default;

StdioInputStream::Buffer::~Buffer() { std::fclose(m_file); }

StdioInputStream::Buffer::int_type StdioInputStream::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::size_t count = std::fread(m_data, 1, sizeof m_data, m_file);
    if (count == 0) {
        // The istream turns this into badbit: a file that could not be read
        // to its end must not pass for a shorter one.
        if (std::ferror(m_file)) throw std::ios_base::failure("reading the file failed");
        return traits_type::eof();
    }
    setg(m_data, m_data, m_data + count);
    return traits_type::to_int_type(*gptr());
}

}  // namespace launcher
