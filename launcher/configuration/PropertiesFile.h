#ifndef CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTIESFILE_H
#define CASHVIGIL_LAUNCHER_CONFIGURATION_PROPERTIESFILE_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "configuration/PropertyFileEntry.h"

namespace launcher {

class Platform;
class Properties;

// Reads the configuration file beside the executable (its name with ".lap")
// and applies its entries to the settings record in six passes: own keys
// before foreign lines, lines without variables before lines with them, and
// lines that refer to the chosen JVM only after JVM selection, which runs
// between the fourth and the fifth pass.
class PropertiesFile {
public:
    // The longest physical line accepted, without its line end.
    static constexpr std::size_t kMaxLineLength = 4999;

    PropertiesFile(Properties& properties, Platform& platform);
    PropertiesFile(const PropertiesFile&) = delete;
    PropertiesFile& operator=(const PropertiesFile&) = delete;
    virtual ~PropertiesFile() = default;

    // Reads the file, applies the six passes and stores the chosen JVM.
    void load();

    // The executable path with ".EXE" (any case) replaced by ".lap", or with
    // ".lap" appended when it has another or no extension.
    const std::string& getConfigurationFileName();

    // Turns the file's physical lines into logical lines: blank lines and
    // "#" comment lines are skipped, a line ending in "^" continues on the
    // next one. Appends to entries.
    static void readEntries(std::istream& stream, std::vector<PropertyFileEntry>& entries);

    // Applies one entry: resolves its variables in place, then hands an
    // option line ("-...") to the JVM or applies an own key.
    void processProperty(PropertyFileEntry& entry);

private:
    void applyKey(PropertyFileEntry& entry, const std::string& name, const std::string& value);

    std::string m_configurationFileName;
    Properties& m_properties;
    Platform& m_platform;
};

}  // namespace launcher

#endif
