#include "TemporaryFile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace sdktesting {

TemporaryFile::TemporaryFile(const std::string& prefix, const std::string& content)
{
    std::random_device device;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder / (prefix + std::to_string(device()));
        if (!std::filesystem::exists(candidate)) {
            m_path = candidate.string();
            break;
        }
    }
    std::ofstream(m_path, std::ios::binary) << content;
}

TemporaryFile::~TemporaryFile()
{
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

}  // namespace sdktesting
