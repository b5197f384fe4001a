// A TCP connection that plays canned bytes instead of a socket, for the
// response reader's tests and fuzz targets. Header only: its users link the
// transport themselves.
//
// It keeps the real connection's contract: a read takes at most one piece
// (one packet of the peer) and no more than the batch size and the read
// limit allow; with the read-until-close flag it takes everything; a read on
// a closed connection raises the socket error 10038. The peer closes as its
// last byte is taken, or, when told to stay silent, a read that finds
// nothing left fails with the time-out.
#pragma once

#include "clSocket.h"
#include "clSocketUtils.h"

#include "RtlStream.h"
#include "WinSockError.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TScriptedConnection : public TclTcpConnection {
public:
    explicit TScriptedConnection(std::vector<std::string> APieces, bool APeerCloses = true)
        : FPieces(std::move(APieces)), FPeerCloses(APeerCloses) {
        FPieces.erase(std::remove(FPieces.begin(), FPieces.end(), std::string()), FPieces.end());
        SetNetworkStream(std::make_unique<TclNetworkStream>());
        FActive_ = true;
        if (FPieces.empty() && FPeerCloses) FActive_ = false;
    }

    // `wire` cut at the given (ascending) positions.
    static std::vector<std::string> Cut(const std::string& AWire,
                                        const std::vector<std::size_t>& ACuts) {
        std::vector<std::string> pieces;
        std::size_t from = 0;
        for (std::size_t to : ACuts) {
            to = std::min(to, AWire.size());
            if (to <= from) continue;
            pieces.push_back(AWire.substr(from, to - from));
            from = to;
        }
        pieces.push_back(AWire.substr(from));
        return pieces;
    }

    bool ReadData(TStream* AData) override {
        if (!FActive_) RaiseSocketSystemError(ws::WSAENOTSOCK);
        TclNetworkStream* stream = NetworkStream();
        do {
            if (FPiece == FPieces.size()) RaiseSocketError(TimeoutErrorCode);
            const std::string& piece = FPieces[FPiece];
            const auto take = std::min<std::size_t>(
                static_cast<std::size_t>(stream->EffectiveBatchSize()), piece.size() - FOffset);
            if (AData) AData->WriteBuffer(piece.data() + FOffset, static_cast<std::int64_t>(take));
            stream->UpdateProgress(static_cast<std::int64_t>(take));
            FOffset += take;
            if (FOffset == piece.size()) {
                ++FPiece;
                FOffset = 0;
            }
            if (FPiece == FPieces.size() && FPeerCloses) FActive_ = false;
        } while (FIsReadUntilClose && FActive_);
        return true;
    }

    // What the reader left in the "socket".
    std::string Unread() const {
        std::string rest;
        for (std::size_t i = FPiece; i < FPieces.size(); ++i)
            rest += i == FPiece ? FPieces[i].substr(FOffset) : FPieces[i];
        return rest;
    }

private:
    std::vector<std::string> FPieces;
    bool FPeerCloses;
    std::size_t FPiece = 0;
    std::size_t FOffset = 0;
};
