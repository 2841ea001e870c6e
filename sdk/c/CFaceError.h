// A refusal of the C face: the status the host gets and the text of its
// last error. Thrown inside the C layer only; CallEdge turns it into both.
#ifndef CASHVIGIL_SDK_C_FACE_ERROR_H
#define CASHVIGIL_SDK_C_FACE_ERROR_H

#include "cashvigil_sdk_c.h"

#include <stdexcept>
#include <string>

class CFaceError final : public std::runtime_error {
public:
    CFaceError(cashvigil_status status, const std::string& message) : std::runtime_error(message), m_status(status) {}

    cashvigil_status Status() const noexcept { return m_status; }

private:
    cashvigil_status m_status;
};

#endif  // CASHVIGIL_SDK_C_FACE_ERROR_H
