// Fuzzes the start-up cache builder's request, the text a builder reads on
// its standard input. The input's first byte picks the path separator ('/'
// when even, '\' when odd); the rest is the request's text.
//
// Checked for every input the parser accepts:
// - the key is 16 lowercase hex digits, and the class list and the archive
//   are two different files of that key directly in the request's folder
//   ("<folder><sep><key>-<name>", the name with no separator and no "..");
// - the program is a runtime's java ("<...><sep>bin<sep>java", or
//   "java.exe"), and the time limit is not zero;
// - the request written again reads back to the same request.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "jvm/StartupCacheBuilder.h"

namespace {

using Request = launcher::StartupCacheBuilder::Request;

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool ownFile(const std::string& file, const Request& request, char separator) {
    const std::string prefix = request.folder + separator + request.key + "-";
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string name = file.substr(prefix.size());
    return name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char separator = (data[0] & 1) != 0 ? '\\' : '/';
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::optional<Request> request = Request::parse(text, separator);
    if (!request) return 0;

    if (request->key.size() != 16 || request->key.find_first_not_of("0123456789abcdef") != std::string::npos) {
        fail("a key that is no key was accepted", text);
    }
    if (!ownFile(request->classList, *request, separator) || !ownFile(request->archive, *request, separator) ||
        request->classList == request->archive) {
        fail("a file outside the folder or not of the key was accepted", text);
    }
    const std::string java = std::string(1, separator) + "bin" + separator + "java";
    if (!endsWith(request->program, java) && !endsWith(request->program, java + ".exe")) {
        fail("a program that is no runtime's java was accepted", text);
    }
    if (request->limitSeconds == 0) fail("a request without a time limit was accepted", text);

    const std::string written = request->text();
    const std::optional<Request> again = Request::parse(written, separator);
    if (!again || again->text() != written) fail("a request written again does not read back", text);
    return 0;
}
