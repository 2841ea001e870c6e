/*
 * Reads a FILE in pieces of up to 4096 bytes and hands them to the istream through
 * Buffer::underflow(). A carriage return that ends a piece is held back until the next piece, or
 * the end of the file, shows whether a line feed follows.
 */
#include "platform/win32/StdioInputStream.h"

#include <ios>

namespace launcher {

StdioInputStream::StdioInputStream(std::FILE* file, bool dropCarriageReturns)
    : std::istream(nullptr), m_buffer(file, dropCarriageReturns) {
    rdbuf(&m_buffer);
}

StdioInputStream::~StdioInputStream() = default;

StdioInputStream::Buffer::~Buffer() { std::fclose(m_file); }

StdioInputStream::Buffer::int_type StdioInputStream::Buffer::underflow() {
    while (gptr() == egptr()) {
        if (m_endOfFile) {
            if (!m_pendingCarriageReturn) return traits_type::eof();
            m_pendingCarriageReturn = false;
            m_data[0] = '\r';
            setg(m_data, m_data, m_data + 1);
            break;
        }
        // A short count is still handed out; the end or an error is acted on only once a read
        // brings nothing.
        const std::size_t count = std::fread(m_raw, 1, sizeof m_raw, m_file);
        if (count == 0) {
            // The istream turns this into badbit: a file that could not be
            // read to its end must not pass for a shorter one.
            if (std::ferror(m_file)) throw std::ios_base::failure("reading the file failed");
            m_endOfFile = true;
            continue;
        }
        char* out = m_data;
        std::size_t i = 0;
        // Without m_dropCarriageReturns this flag is never set, and the bytes pass unchanged.
        if (m_pendingCarriageReturn) {
            m_pendingCarriageReturn = false;
            if (m_raw[0] != '\n') *out++ = '\r';
        }
        for (; i < count; ++i) {
            const char c = m_raw[i];
            if (m_dropCarriageReturns && c == '\r') {
                if (i + 1 == count) {
                    m_pendingCarriageReturn = true;
                    break;
                }
                if (m_raw[i + 1] == '\n') continue;
            }
            *out++ = c;
        }
        // The range may be empty, as when the piece was one carriage return; the loop then reads
        // again.
        setg(m_data, m_data, out);
    }
    return traits_type::to_int_type(*gptr());
}

}  // namespace launcher
