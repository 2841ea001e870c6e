// The POS kinds the library knows: their display names, which the host shows
// and hands back to SetPosKind, and the engine codes they stand for.
#ifndef CASHVIGIL_SDK_POS_KIND_TABLE_H
#define CASHVIGIL_SDK_POS_KIND_TABLE_H

#include <list>
#include <string>

// Display names are Windows-1251 bytes on every system (whatever ICU's
// default converter is), and are compared and sorted as bytes: unsigned
// values, a shorter text before a longer one that begins with it.
class PosKindTable {
public:
    // The ten display names in byte order; a new list on every call.
    static std::list<std::string> DisplayNames();

    // The engine code for a display name (compared byte for byte), or the
    // text itself when it is not one of the eight names with a code of their own.
    static std::string EngineCode(const std::string& displayName);
};

#endif  // CASHVIGIL_SDK_POS_KIND_TABLE_H
