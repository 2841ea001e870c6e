/*
 * Checks imageWidth and imageProcessor against small images built in memory, so no library file is
 * needed. The builders make just enough of an ELF or PE header, and widthOf and processorOf hand
 * the bytes over through a reader that refuses a range outside the string. Each test walks a table
 * that mixes good headers with cut, unknown and foreign ones.
 */
#include "platform/ImageWidth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace launcher {
namespace {

std::string elf(unsigned char elfClass) {
    // The literal is split because 'E' is a hex digit and would otherwise become part of the \x7F
    // escape. With the class and 59 zeros the image has 64 bytes; its byte order and e_machine
    // stay 0 until elfFor sets them.
    std::string image("\x7F" "ELF", 4);
    image += static_cast<char>(elfClass);
    image += std::string(59, '\0');
    return image;
}

// A DOS header whose e_lfanew points at 0x80, and there "PE\0\0" and the
// COFF header's Machine.
std::string pe(std::uint16_t machine, std::uint32_t headerOffset = 0x80) {
    std::string image(0x100, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // Stores the offset lowest byte first: 0x80 becomes 80 00 00 00.
    for (std::size_t i = 0; i < 4; ++i) image[0x3C + i] = static_cast<char>((headerOffset >> (8 * i)) & 0xFF);
    // An offset such as 0x1000 lies outside the 256 bytes, so no PE header is written and the DOS
    // header points past the end.
    if (headerOffset + 6 <= image.size()) {
        std::memcpy(&image[headerOffset], "PE\0\0", 4);
        image[headerOffset + 4] = static_cast<char>(machine & 0xFF);
        image[headerOffset + 5] = static_cast<char>(machine >> 8);
    }
    return image;
}

unsigned widthOf(const std::string& image) {
    return imageWidth([&](std::uint64_t offset, void* out, std::size_t size) {
        // The first test keeps the subtraction from wrapping, and subtracting rather than adding
        // offset and size avoids an overflow.
        if (offset > image.size() || size > image.size() - offset) return false;
        std::memcpy(out, image.data() + offset, size);
        return true;
    });
}

TEST(ImageWidthTest, ElfClassAndPeMachine) {
    struct Case {
        const char* name;
        std::string image;
        unsigned width;
    };
    std::string notPe = pe(0x014C);
    // Only the signature is spoiled, while the offset and Machine stay valid, so a result of 0
    // must come from the signature check.
    notPe[0x80] = 'N';
    const Case cases[] = {
        {"ELF32", elf(1), 32},
        {"ELF64", elf(2), 64},
        {"ELF of no class", elf(0), 0},
        {"PE32 (i386)", pe(0x014C), 32},
        {"PE32+ (x86-64)", pe(0x8664), 64},
        {"PE32+ (ARM64)", pe(0xAA64), 64},
        {"PE32 (ARM Thumb-2)", pe(0x01C4), 32},
        {"PE of an unknown processor", pe(0x0200), 0},
        {"MZ without a PE header", notPe, 0},
        {"PE header past the end", pe(0x014C, 0x1000), 0},
        {"ELF cut in its identification", std::string("\x7F" "EL", 3), 0},
        {"empty", "", 0},
        {"text", "JAVA_VERSION=\"17\"\n", 0},
    };
    // EXPECT_EQ does not stop at a mismatch, so the remaining rows still run and the name tells
    // which one failed.
    for (const Case& c : cases) EXPECT_EQ(widthOf(c.image), c.width) << c.name;
}

// An ELF header with its class, byte order (EI_DATA) and e_machine.
std::string elfFor(unsigned char elfClass, unsigned char order, std::uint16_t machine) {
    std::string image = elf(elfClass);
    image[5] = static_cast<char>(order);
    // Order 2 puts the high byte first, so 22 is stored as 00 16. Other values, 0 included, store
    // the low byte first: 4242 (0x1092) becomes 92 10.
    image[18] = static_cast<char>(order == 2 ? machine >> 8 : machine & 0xFF);
    image[19] = static_cast<char>(order == 2 ? machine & 0xFF : machine >> 8);
    return image;
}

std::string processorOf(const std::string& image) {
    return imageProcessor([&](std::uint64_t offset, void* out, std::size_t size) {
        if (offset > image.size() || size > image.size() - offset) return false;
        std::memcpy(out, image.data() + offset, size);
        return true;
    });
}

// Two images of one width may be for different processors; the names are
// those of Platform::ownProcessor on both formats.
TEST(ImageWidthTest, ProcessorOfElfAndPe) {
    struct Case {
        const char* name;
        std::string image;
        std::string processor;
    };
    // The cut image keeps bytes 0 to 17, so its identification can be read and the later read of
    // e_machine at 18 is the one that fails. Unlike imageWidth, which gives 0 for the PE Machine
    // 0x0200, imageProcessor still names it by number.
    const Case cases[] = {
        {"ELF x86-64", elfFor(2, 1, 62), "x86-64"},
        {"ELF aarch64", elfFor(2, 1, 183), "arm64"},
        {"ELF i386", elfFor(1, 1, 3), "x86"},
        {"ELF arm", elfFor(1, 1, 40), "arm"},
        {"ELF s390x, big-endian", elfFor(2, 2, 22), "s390x"},
        {"ELF of another machine", elfFor(2, 1, 4242), "machine 4242"},
        {"ELF of no byte order", elfFor(2, 0, 62), ""},
        {"ELF cut before e_machine", elfFor(2, 1, 62).substr(0, 18), ""},
        {"PE i386", pe(0x014C), "x86"},
        {"PE x86-64", pe(0x8664), "x86-64"},
        {"PE ARM64", pe(0xAA64), "arm64"},
        {"PE ARM Thumb-2", pe(0x01C4), "arm"},
        {"PE of another machine", pe(0x0200), "machine 512"},
        {"PE header past the end", pe(0x014C, 0x1000), ""},
        {"text", "JAVA_VERSION=\"17\"\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(processorOf(c.image), c.processor) << c.name;
}

}  // namespace
}  // namespace launcher
