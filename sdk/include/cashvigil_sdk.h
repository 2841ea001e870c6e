// cashvigil_sdk: the declarations a video host builds against.
#ifndef CASHVIGIL_SDK_H
#define CASHVIGIL_SDK_H

#include <cstdint>
#include <string>

#if defined(_WIN32)
#  if defined(CASHVIGIL_SDK_BUILDING)
#    define CASHVIGIL_SDK_API __declspec(dllexport)
#  else
#    define CASHVIGIL_SDK_API __declspec(dllimport)
#  endif
#else
#  define CASHVIGIL_SDK_API __attribute__((visibility("default")))
#endif

// Implemented by the host and registered through the application object.
// Notify is called on one of the engine's threads, always with an empty text;
// the library never deletes a listener, so Notify is the only virtual
// operation (slot 0) and the destructor is not virtual.
class CASHVIGIL_SDK_API PosApplicationListener {
public:
    virtual void Notify(const std::string& text, std::int32_t value) = 0;

protected:
    ~PosApplicationListener() = default;
    PosApplicationListener() = default;
    PosApplicationListener(const PosApplicationListener&) = default;
    PosApplicationListener& operator=(const PosApplicationListener&) = default;
};

#endif  // CASHVIGIL_SDK_H
