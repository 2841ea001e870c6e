#ifndef CASHVIGIL_LAUNCHER_PLATFORM_POSIX_ELFIMAGE_H
#define CASHVIGIL_LAUNCHER_PLATFORM_POSIX_ELFIMAGE_H

#include <string>

namespace launcher {

// What the dynamic loader will map of a shared object, checked before dlopen
// is let near it. The loader maps each loadable segment straight from the
// file; a page of a segment that lies past the end of a cut file (a damaged
// runtime, a copy that ran out of disk) ends the process with SIGBUS as soon
// as it is touched, inside dlopen, with no chance of a message.
class ElfImage {
public:
    // False when the path names nothing that may be handed to dlopen: it
    // cannot be opened, is not a regular file (a FIFO would block dlopen for
    // good), or is an ELF file whose program headers or loadable segments
    // reach past its end. True otherwise; a file that is no ELF object at all
    // is left to dlopen, which refuses it with an error.
    static bool mayBeLoaded(const std::string& path);

    // The width in bits of the library's code (imageWidth of its headers);
    // 0 when it cannot be opened, is not a regular file, or is no image of a
    // known processor.
    static unsigned width(const std::string& path);

    // The processor the library's code is for (imageProcessor of its
    // headers); empty when it cannot be opened, is not a regular file, or is
    // no image.
    static std::string processor(const std::string& path);
};

}  // namespace launcher

#endif
