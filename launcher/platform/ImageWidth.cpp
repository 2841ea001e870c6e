/*
 * Tells from a few header bytes how wide the code of a shared library is and which processor it is
 * for. Both entry points fetch bytes only through the caller's ImageReader: first the start of the
 * image, to tell ELF from PE, then fields further in where the answer lies there. ELF states its
 * width directly, whereas a PE yields both answers from its Machine field, found through an offset
 * stored in the DOS header. A failed read or an unknown signature gives 0 or an empty string, and
 * no state is kept between calls.
 */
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
    // Goes from the last byte down, so the first byte ends in the lowest bits: 0x64 0x86 becomes
    // 0x86, then 0x8664. More than 4 bytes would not fit the result.
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

unsigned peWidth(const ImageReader& readAt) {
    unsigned char offsetBytes[4];
    if (!readAt(kPeHeaderOffset, offsetBytes, sizeof offsetBytes)) return 0;
    // "PE\0\0", then the COFF header, which begins with Machine.
    unsigned char header[6];
    // This offset is file content and may be any 32-bit value; one past the end gives 0 because
    // the reader must then return false.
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

// The number is decimal: a Machine of 0x0200 becomes "machine 512".
std::string machineName(std::uint32_t machine) { return "machine " + std::to_string(machine); }

std::string elfProcessor(std::uint32_t machine) {
    switch (machine) {
        case 3: return "x86";       // EM_386
        case 62: return "x86-64";   // EM_X86_64
        case 40: return "arm";      // EM_ARM
        case 183: return "arm64";   // EM_AARCH64
        case 21: return "ppc64";    // EM_PPC64
        case 22: return "s390x";    // EM_S390
        case 243: return "riscv";   // EM_RISCV
        default: return machineName(machine);
    }
}

std::string peProcessor(std::uint32_t machine) {
    switch (machine) {
        case kMachineI386: return "x86";
        case kMachineAmd64: return "x86-64";
        case kMachineArmThumb2: return "arm";
        case kMachineArm64: return "arm64";
        default: return machineName(machine);
    }
}

}  // namespace

std::string imageProcessor(const ImageReader& readAt) {
    // Reaches up to index 5, the byte order, which imageWidth does not need.
    unsigned char start[kElfClass + 2];
    if (!readAt(0, start, sizeof start)) return std::string();
    if (start[0] == kElfMagic[0] && start[1] == kElfMagic[1] && start[2] == kElfMagic[2] &&
        start[3] == kElfMagic[3]) {
        // e_machine follows e_ident (16 bytes) and e_type, in the byte order
        // EI_DATA names: 1 little-endian, 2 big-endian.
        unsigned char machine[2];
        if (!readAt(18, machine, sizeof machine)) return std::string();
        const unsigned char order = start[kElfClass + 1];
        // Without a known order the two bytes of e_machine are ambiguous: 0x00 0x16 is 22 (s390x)
        // big-endian, but 5632 little-endian.
        if (order != 1 && order != 2) return std::string();
        return elfProcessor(order == 1 ? littleEndian(machine, 2)
                                       : (static_cast<std::uint32_t>(machine[0]) << 8) | machine[1]);
    }
    if (start[0] != 'M' || start[1] != 'Z') return std::string();
    unsigned char offsetBytes[4];
    if (!readAt(kPeHeaderOffset, offsetBytes, sizeof offsetBytes)) return std::string();
    unsigned char header[6];
    if (!readAt(littleEndian(offsetBytes, 4), header, sizeof header)) return std::string();
    if (header[0] != 'P' || header[1] != 'E' || header[2] != 0 || header[3] != 0) return std::string();
    return peProcessor(littleEndian(header + 4, 2));
}



unsigned imageWidth(const ImageReader& readAt) {
    unsigned char start[kElfClass + 1];
    if (!readAt(0, start, sizeof start)) return 0;
    if (start[0] == kElfMagic[0] && start[1] == kElfMagic[1] && start[2] == kElfMagic[2] &&
        start[3] == kElfMagic[3]) {
        if (start[kElfClass] == kElfClass32) return 32;
        if (start[kElfClass] == kElfClass64) return 64;
        // An ELF image of another class stops here and is not tried as a PE.
        return 0;
    }
    if (start[0] == 'M' && start[1] == 'Z') return peWidth(readAt);
    return 0;
}

}  // namespace launcher
