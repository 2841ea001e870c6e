// Hashes an identifier for the bridge's hash tables (ICU's own hash of the
// text's code units).
#ifndef CASHVIGIL_IDENTIFIER_HASH_H
#define CASHVIGIL_IDENTIFIER_HASH_H

#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>

struct IdentifierHash {
    std::size_t operator()(const icu::UnicodeString& identifier) const
    {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(identifier.hashCode()));
    }
};

#endif  // CASHVIGIL_IDENTIFIER_HASH_H
