#include "platform/ImageWidth.h"

namespace launcher {

namespace {

constexpr unsigned char kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kElfClass = 4;  // EI_CLASS
constexpr unsigned char kElfClass32 = 1;
constexpr unsigned char kElfClass64 = 2;

constexpr std::uint64_t kPeHeaderOffset = 0x3C;  // e_lfanew of the DOS header
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineArmThumb2 = 0x01C4;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMachineArm64 = 0xAA64;

// Both formats store these fields little-endian (PE always; ELF's
// identification bytes have no order).
std::uint32_t littleEndian(const unsigned char* bytes, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

unsigned peWidth(const ImageReader& readAt) {
    unsigned char offsetBytes[4];
    if (!readAt(kPeHeaderOffset, offsetBytes, sizeof offsetBytes)) return 0;
    // "PE\0\0", then the COFF header, which begins with Machine.
    unsigned char header[6];
    if (!readAt(littleEndian(offsetBytes, 4), header, sizeof header)) return 0;
    if (header[0] != 'P' || header[1] != 'E' || header[2] != 0 || header[3] != 0) return 0;
    switch (littleEndian(header + 4, 2)) {
        case kMachineI386:
        case kMachineArmThumb2:
            return 32;
        case kMachineAmd64:
        case kMachineArm64:
            return 64;
        default:
            return 0;
    }
}

}  // namespace

unsigned imageWidth(const ImageReader& readAt) {
    unsigned char start[kElfClass + 1];
    if (!readAt(0, start, sizeof start)) return 0;
    if (start[0] == kElfMagic[0] && start[1] == kElfMagic[1] && start[2] == kElfMagic[2] &&
        start[3] == kElfMagic[3]) {
        if (start[kElfClass] == kElfClass32) return 32;
        if (start[kElfClass] == kElfClass64) return 64;
        return 0;
    }
    if (start[0] == 'M' && start[1] == 'Z') return peWidth(readAt);
    return 0;
}

}  // namespace launcher
