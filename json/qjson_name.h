// The name of a JSON node. Names in real documents are short and repeat on
// every element, so up to 15 units are kept inside the node, and longer ones
// take a block from the node pools (up to 64 units) or the heap. The type is
// the size of a String, so the node keeps its size; it reads as a StringView.
#pragma once

#include "RtlString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class TQJsonName {
public:
    static constexpr std::size_t kInline = 15;

    TQJsonName() noexcept { FBytes[kTag] = 0; }
    TQJsonName(StringView AName) {
        FBytes[kTag] = 0;
        assign(AName.data(), AName.data() + AName.size());
    }
    TQJsonName(const TQJsonName& AOther) : TQJsonName(AOther.View()) {}
    TQJsonName(TQJsonName&& AOther) noexcept {
        std::memcpy(FBytes, AOther.FBytes, sizeof FBytes);
        AOther.FBytes[kTag] = 0;
    }
    TQJsonName& operator=(const TQJsonName& AOther) {
        if (this != &AOther) *this = AOther.View();
        return *this;
    }
    TQJsonName& operator=(TQJsonName&& AOther) noexcept {
        if (this != &AOther) {
            Release();
            std::memcpy(FBytes, AOther.FBytes, sizeof FBytes);
            AOther.FBytes[kTag] = 0;
        }
        return *this;
    }
    TQJsonName& operator=(StringView AName) {
        assign(AName.data(), AName.data() + AName.size());
        return *this;
    }
    ~TQJsonName() { Release(); }

    // Inline: the parser names one node per member this way.
    void assign(const char16_t* AFirst, const char16_t* ALast) {
        const auto n = static_cast<std::size_t>(ALast - AFirst);
        if (n <= kInline && !OnHeap()) {
            std::memmove(FBytes, AFirst, n * sizeof(char16_t));
            FBytes[kTag] = static_cast<std::uint8_t>(n);
            return;
        }
        AssignSlow(AFirst, n);
    }
    void clear() noexcept {
        Release();
        FBytes[kTag] = 0;
    }

    bool empty() const { return FBytes[kTag] == 0; }
    std::size_t size() const { return OnHeap() ? HeapSize() : FBytes[kTag]; }
    const char16_t* data() const {
        return OnHeap() ? HeapData() : reinterpret_cast<const char16_t*>(FBytes);
    }
    StringView View() const { return StringView(data(), size()); }
    operator StringView() const { return View(); }
    String ToString() const { return String(data(), size()); }

private:
    // The last byte: the inline length, or kHeap when the units are a
    // block whose address and length fill the first sixteen bytes.
    static constexpr std::size_t kTag = 31;
    static constexpr std::uint8_t kHeap = 0x80;

    bool OnHeap() const { return FBytes[kTag] == kHeap; }
    char16_t* HeapData() const {
        char16_t* p;
        std::memcpy(&p, FBytes, sizeof p);
        return p;
    }
    std::size_t HeapSize() const {
        std::size_t n;
        std::memcpy(&n, FBytes + sizeof(char16_t*), sizeof n);
        return n;
    }
    void Release() noexcept {
        if (OnHeap()) FreeUnits(HeapData(), HeapSize());
    }
    void AssignSlow(const char16_t* AFirst, std::size_t ACount);
    static void FreeUnits(char16_t* p, std::size_t ACount) noexcept;

    alignas(8) std::uint8_t FBytes[32];
};

static_assert(sizeof(TQJsonName) == sizeof(String), "a name is as large as a string");
