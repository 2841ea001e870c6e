// A file in the system's temporary folder with the given content, removed
// when the object goes.
#ifndef CASHVIGIL_SDK_TESTING_TEMPORARY_FILE_H
#define CASHVIGIL_SDK_TESTING_TEMPORARY_FILE_H

#include <string>

namespace sdktesting {

class TemporaryFile {
public:
    // `prefix` begins the file's name; a random part makes it unique.
    TemporaryFile(const std::string& prefix, const std::string& content);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Narrow text in the system's own form (on Windows a path with
    // backslashes, which the engine opens as it is).
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace sdktesting

#endif  // CASHVIGIL_SDK_TESTING_TEMPORARY_FILE_H
