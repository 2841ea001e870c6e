// The handles the C face gives out: numbers, never addresses, so that a
// handle used after its removal or after its application's destruction is
// found missing instead of followed. A handle is never given out twice.
#ifndef CASHVIGIL_SDK_HANDLE_TABLE_H
#define CASHVIGIL_SDK_HANDLE_TABLE_H

#include <cstdint>
#include <memory>

class CApplication;

enum class HandleKind { Application, Channel, Listener, Camera };

class HandleTable {
public:
    // A new handle of that kind for an object of `owner`.
    static std::uintptr_t Add(HandleKind kind, std::shared_ptr<CApplication> owner);
    // The owner of a live handle of that kind, or null (a null handle, one
    // removed, of another kind, or never given out).
    static std::shared_ptr<CApplication> Find(const void* handle, HandleKind kind);
    static void Remove(std::uintptr_t handle) noexcept;

    static std::uintptr_t Number(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }
    template <typename T>
    static T* Handle(std::uintptr_t number)
    {
        return reinterpret_cast<T*>(number);
    }
};

#endif  // CASHVIGIL_SDK_HANDLE_TABLE_H
