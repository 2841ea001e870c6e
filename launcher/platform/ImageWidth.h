#ifndef CASHVIGIL_LAUNCHER_PLATFORM_IMAGEWIDTH_H
#define CASHVIGIL_LAUNCHER_PLATFORM_IMAGEWIDTH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

// The processor the code of an image is for, from ELF's e_machine or a PE's
// Machine: "x86", "x86-64", "arm", "arm64", "ppc64", "s390x", "riscv", or
// "machine <number>" for another one (the names of Platform::ownProcessor).
// Empty when the bytes are no such image.
// Two libraries of one width may still be for different processors (x86-64
// and arm64 runtimes share a machine's 64-bit folders and registry view on
// Windows on ARM and on multiarch Linux); only one of the launcher's own
// processor can be loaded.
std::string imageProcessor(const ImageReader& readAt);

}  // namespace launcher

#endif
