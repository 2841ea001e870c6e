#include "PosKindTable.h"

#include <set>

namespace {

// Windows-1251 bytes, written as escapes so that the source file's own
// encoding cannot change them. Literals are split where a hex escape would
// otherwise swallow the next character.
const char kAtol2[] = "\xC0\xD2\xCE\xCB" "2";                          // АТОЛ2
const char kMarketPlus[] = "\xCC\xE0\xF0\xEA\xE5\xF2+";                // Маркет+
const char kTendoPos[] = "\xD2\xDD\xCD\xC4\xCE-POS";                   // ТЭНДО-POS
const char kVtShop[] = "VT:\xCC\xE0\xE3\xE0\xE7\xE8\xED";              // VT:Магазин
const char kMebius[] = "\xCC\xE5\xE1\xE8\xF3\xF1";                     // Мебиус

struct Translation {
    const char* displayName;
    const char* engineCode;
};

const Translation kTranslations[] = {
    {kAtol2, "FRONTOL"},
    {kMarketPlus, "MARKET_PLUS"},
    {kTendoPos, "TENDO_POS"},
    {kVtShop, "VTSOFT"},
    {kMebius, "MEBIUS"},
    {"R-Keeper", "RKEEPER"},
    {"POS 2000", "SET_RETAIL"},
    {"SET Retail", "SET_RETAIL"},
};

// Display names without a code of their own: passed to the engine as they are.
const char* const kUntranslated[] = {"G2", "South POS"};

}  // namespace

std::list<std::string> PosKindTable::DisplayNames()
{
    // std::string compares its bytes as unsigned values, a prefix first:
    // plain byte order.
    std::set<std::string> names;
    for (const Translation& translation : kTranslations) {
        names.insert(translation.displayName);
    }
    for (const char* name : kUntranslated) {
        names.insert(name);
    }
    return std::list<std::string>(names.begin(), names.end());
}

std::string PosKindTable::EngineCode(const std::string& displayName)
{
    for (const Translation& translation : kTranslations) {
        if (displayName == translation.displayName) {
            return translation.engineCode;
        }
    }
    return displayName;
}
