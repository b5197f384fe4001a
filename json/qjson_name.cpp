#include "qjson_name.h"

#include "qjson_pool.h"

void TQJsonName::AssignSlow(const char16_t* AFirst, std::size_t ACount) {
    // The new units are copied before the old block goes: they may lie in it.
    if (ACount > kInline) {
        auto* units = static_cast<char16_t*>(TQBlockPool::AllocBytes(ACount * sizeof(char16_t)));
        std::memcpy(units, AFirst, ACount * sizeof(char16_t));
        Release();
        std::memcpy(FBytes, &units, sizeof units);
        std::memcpy(FBytes + sizeof units, &ACount, sizeof ACount);
        FBytes[kTag] = kHeap;
        return;
    }
    // A short name replacing a long one: copy out of the old block first.
    char16_t copy[kInline];
    std::memcpy(copy, AFirst, ACount * sizeof(char16_t));
    Release();
    std::memcpy(FBytes, copy, ACount * sizeof(char16_t));
    FBytes[kTag] = static_cast<std::uint8_t>(ACount);
}

void TQJsonName::FreeUnits(char16_t* p, std::size_t ACount) noexcept {
    TQBlockPool::FreeBytes(p, ACount * sizeof(char16_t));
}
