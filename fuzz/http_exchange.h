// Shared by the response-reading fuzz targets: arbitrary bytes played by a
// scripted peer, cut into pieces chosen by a seed, and what the reader made
// of them.
#pragma once

#include "../tests/support/ScriptedConnection.h"

#include "clHttpHeader.h"
#include "clHttpUtils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace http_fuzz {

// The bytes cut into pieces of 1 to 23 bytes chosen by `seed`; 0 keeps them
// whole.
inline std::vector<std::string> Pieces(const std::uint8_t* AData, std::size_t ASize,
                                       std::uint32_t ASeed) {
    const std::string wire(reinterpret_cast<const char*>(AData), ASize);
    if (ASeed == 0) return {wire};
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < wire.size();) {
        ASeed = ASeed * 1103515245u + 12345u;
        const std::size_t n = 1 + (ASeed >> 16) % 23;
        pieces.push_back(wire.substr(at, n));
        at += n;
    }
    return pieces;
}

struct THead {
    TclResponseHead Head;
    String Lines;
    // The exception's kind and code; 0 when the head was read.
    int Error = 0;
};

inline THead ReadHead(TScriptedConnection& AConnection, int AReadSize,
                      TclHttpResponseHeader& AHeader) {
    THead r;
    TStringList lines;
    try {
        r.Head =
            TclHttpUtils::ReadResponseHeader(AConnection, AReadSize, hvHttp1_1, lines, AHeader);
    } catch (const EclSocketError& e) {
        r.Error = e.ErrorCode();
    }
    r.Lines = lines.GetText();
    return r;
}

inline bool SameHead(const THead& A, const THead& B) {
    return A.Error == B.Error && A.Lines == B.Lines && A.Head.StatusCode == B.Head.StatusCode &&
           A.Head.Version == B.Head.Version && A.Head.StatusText == B.Head.StatusText;
}

} // namespace http_fuzz
