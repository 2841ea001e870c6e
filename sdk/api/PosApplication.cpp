// The exported class's own members: an interface without data, so the copy
// operations copy nothing. Defined here so that its vtable and type
// information live in (and are exported from) the library.
#include "cashvigil_sdk.h"

PosApplication::PosApplication() = default;

PosApplication::PosApplication(const PosApplication&) = default;

PosApplication& PosApplication::operator=(const PosApplication&) = default;

PosApplication::~PosApplication() = default;
