#ifndef CASHVIGIL_LAUNCHER_PLATFORM_IMAGEWIDTH_H
#define CASHVIGIL_LAUNCHER_PLATFORM_IMAGEWIDTH_H

#include <cstddef>
#include <cstdint>
#include <functional>

namespace launcher {

// Reads exactly size bytes at offset into out; false when the file holds
// fewer or cannot be read.
using ImageReader = std::function<bool(std::uint64_t offset, void* out, std::size_t size)>;

// The width in bits of the code in an executable image (a shared library),
// read from its headers alone, for both systems' formats:
//   ELF  EI_CLASS: ELFCLASS32 is 32, ELFCLASS64 is 64;
//   PE   the COFF header's Machine: i386 and ARM (Thumb-2) are 32, x86-64 and
//        ARM64 are 64.
// 0 when the bytes are no such image, or one for a processor not named here:
// the loader then decides.
unsigned imageWidth(const ImageReader& readAt);

}  // namespace launcher

#endif
