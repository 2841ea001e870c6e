#include "HandleTable.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

struct Entry {
    HandleKind kind;
    std::shared_ptr<CApplication> owner;
};

struct Table {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, Entry> entries;
    std::uintptr_t next = 1;  // 0 is the null handle
};

// Never destroyed: a host thread may still call while the process ends.
Table& TheTable()
{
    static Table* const table = new Table();
    return *table;
}

}  // namespace

std::uintptr_t HandleTable::Add(const HandleKind kind, std::shared_ptr<CApplication> owner)
{
    Table& table = TheTable();
    const std::lock_guard<std::mutex> guard(table.lock);
    const std::uintptr_t number = table.next;
    table.entries.emplace(number, Entry{kind, std::move(owner)});
    ++table.next;
    return number;
}

std::shared_ptr<CApplication> HandleTable::Find(const void* const handle, const HandleKind kind)
{
    Table& table = TheTable();
    const std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.entries.find(Number(handle));
    if (found == table.entries.end() || found->second.kind != kind) {
        return nullptr;
    }
    return found->second.owner;
}

void HandleTable::Remove(const std::uintptr_t handle) noexcept
{
    Table& table = TheTable();
    std::shared_ptr<CApplication> owner;  // released outside the lock
    const std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.entries.find(handle);
    if (found != table.entries.end()) {
        owner = std::move(found->second.owner);
        table.entries.erase(found);
    }
}
