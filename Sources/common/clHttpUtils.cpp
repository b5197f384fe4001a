#include "clHttpUtils.h"

#include "clHeaderFieldList.h"
#include "clHttpHeader.h"
#include "clSocket.h"
#include "clSocketUtils.h"
#include "clStreams.h"
#include "clTranslator.h"
#include "clZLibStreams.h"

#include "RtlException.h"
#include "RtlRestore.h"
#include "WinSockError.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kSpace = 32;

std::size_t Find(const std::uint8_t* ABuffer, std::size_t AFrom, std::size_t ASize,
                 std::uint8_t AByte) {
    for (std::size_t i = AFrom; i < ASize; ++i)
        if (ABuffer[i] == AByte) return i;
    return ASize;
}

String Ascii(const std::uint8_t* AData, std::size_t ACount) {
    return TclTranslator::GetString(AData, ACount, u"us-ascii");
}

// 1*DIGIT as a non-negative number; -1 for anything else or an overflow.
std::int64_t ParseDigits(const std::uint8_t* AData, std::size_t ACount) {
    if (ACount == 0) return -1;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < ACount; ++i) {
        const std::uint8_t c = AData[i];
        if (c < '0' || c > '9') return -1;
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The end of a head block that starts at or before AFrom: the byte after the
// LF that ends its empty line. A line may end in CR LF or in a bare LF, so
// the block ends at the first LF followed by LF or by CR LF. The search starts
// at AFrom, which a caller keeps just behind what it searched before, so a
// head that arrives byte by byte is still searched once. `npos` when the
// block is not complete yet.
std::size_t FindHeadEnd(const std::uint8_t* AData, std::size_t AFrom, std::size_t ASize) {
    for (std::size_t i = AFrom; i + 1 < ASize; ++i) {
        if (AData[i] != kLF) continue;
        if (AData[i + 1] == kLF) return i + 2;
        if (AData[i + 1] == kCR && i + 2 < ASize && AData[i + 2] == kLF) return i + 3;
    }
    return std::string::npos;
}

// Interim answers announce that the final one is still to come; 101 is final
// (the connection changes protocol after it).
bool IsInterim(int AStatusCode) {
    return AStatusCode >= 100 && AStatusCode < 200 && AStatusCode != 101;
}

// Answers that never have a body, whatever their fields say.
bool HasNoBody(StringView AMethod, int AStatusCode) {
    if ((AStatusCode >= 100 && AStatusCode < 200) || AStatusCode == 204 || AStatusCode == 304)
        return true;
    if (SameText(AMethod, u"HEAD")) return true;
    return SameText(AMethod, u"CONNECT") && AStatusCode >= 200 && AStatusCode < 300;
}

// Passes at most ALimit bytes on (no limit when it is negative) and counts
// what came beyond them.
class TBodyLimitStream : public TStream {
public:
    TBodyLimitStream(TStream& ADestination, std::int64_t ALimit)
        : FDestination(ADestination), FLimit(ALimit) {}

    std::int64_t Write(const void* ABuffer, std::int64_t ACount) override {
        if (ACount <= 0) return 0;
        std::int64_t take = ACount;
        if (FLimit >= 0) take = std::min(ACount, FLimit - FPassed);
        if (take > 0) FDestination.WriteBuffer(ABuffer, take);
        FPassed += take;
        FExcess += ACount - take;
        return ACount;
    }
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return FPassed + FExcess; }

    std::int64_t Remaining() const { return FLimit < 0 ? 0 : FLimit - FPassed; }
    std::int64_t Excess() const { return FExcess; }

private:
    TStream& FDestination;
    std::int64_t FLimit;
    std::int64_t FPassed = 0;
    std::int64_t FExcess = 0;
};

// One more read of a body that is not complete yet. A connection that has
// closed (or was aborted) with nothing left to hand over means the body
// ended early.
void ReadMore(TclTcpConnection& AConnection, TStream& ADestination) {
    const bool buffered = AConnection.NetworkStream()->FHasReadData;
    if ((!AConnection.Active() && !buffered) || AConnection.IsAborted())
        RaiseSocketSystemError(ws::WSAENOTSOCK);
    AConnection.ReadData(&ADestination);
}

// The status line of the block that ends at ABlockEnd, which holds its LF.
void ParseStatusLine(const std::uint8_t* AData, std::size_t ABlockEnd,
                     TclHttpVersion ARequestVersion, TclResponseHead& AHead) {
    const std::size_t lineEnd = Find(AData, 0, ABlockEnd, kLF) + 1;
    std::size_t pos = 0;
    AHead.Version = TclHttpUtils::ExtractResponseVersion(AData, lineEnd, pos, ARequestVersion);
    if (pos < lineEnd && AData[pos] == kSpace) ++pos;
    AHead.StatusCode = TclHttpUtils::ExtractStatusCode(AData, lineEnd, pos);
    if (pos < lineEnd && AData[pos] == kSpace) ++pos;
    AHead.StatusText = TclHttpUtils::ExtractStatusText(AData, lineEnd, pos);
}

// Removes the first ACount bytes; the position goes to the (new) end.
void DropFront(TMemoryStream& AStream, std::size_t ACount) {
    const auto size = static_cast<std::size_t>(AStream.GetSize());
    std::memmove(AStream.Memory(), AStream.Memory() + ACount, size - ACount);
    AStream.SetSize(static_cast<std::int64_t>(size - ACount));
    AStream.Seek(0, TSeekOrigin::soEnd);
}

void WriteExtra(const TclResponseHead& AHead, TStream& ADestination) {
    if (!AHead.Extra.empty())
        ADestination.WriteBuffer(AHead.Extra.data(), static_cast<std::int64_t>(AHead.Extra.size()));
}

} // namespace

// ---- status line ------------------------------------------------------------

TclHttpVersion TclHttpUtils::ExtractResponseVersion(const std::uint8_t* ABuffer, std::size_t ASize,
                                                    std::size_t& ADataPos,
                                                    TclHttpVersion ADefaultValue) {
    const std::size_t space = Find(ABuffer, ADataPos, ASize, kSpace);
    if (space == ASize) return ADefaultValue;
    const String version = UpperCase(Trim(Ascii(ABuffer + ADataPos, space - ADataPos)));
    ADataPos = space;
    if (version == u"HTTP/1.0") return hvHttp1_0;
    if (version == u"HTTP/1.1") return hvHttp1_1;
    return ADefaultValue;
}

int TclHttpUtils::ExtractStatusCode(const std::uint8_t* ABuffer, std::size_t ASize,
                                    std::size_t& ADataPos) {
    // The code ends at the line's end too: "HTTP/1.1 200" with no reason
    // phrase is a complete status line.
    std::size_t end = ADataPos;
    while (end < ASize && ABuffer[end] != kSpace && ABuffer[end] != kCR && ABuffer[end] != kLF)
        ++end;
    if (end == ASize) return 0;
    const std::int64_t code = ParseDigits(ABuffer + ADataPos, end - ADataPos);
    ADataPos = end;
    return code < 0 || code > std::numeric_limits<int>::max() ? 0 : static_cast<int>(code);
}

String TclHttpUtils::ExtractStatusText(const std::uint8_t* ABuffer, std::size_t ASize,
                                       std::size_t& ADataPos) {
    const std::size_t lf = Find(ABuffer, ADataPos, ASize, kLF);
    const String text = Trim(Ascii(ABuffer + ADataPos, lf - ADataPos));
    ADataPos = lf;
    return text;
}

// ---- header lists -----------------------------------------------------------

void TclHttpUtils::LoadTextFromStream(TStream& AStream, std::int64_t ACount, TStrings& AList) {
    if (ACount < 1) throw EAssertionFailed(u"LoadTextFromStream needs at least one byte");
    TBytes bytes(static_cast<std::size_t>(ACount));
    AStream.ReadBuffer(bytes.data(), ACount);
    AList.SetText(Ascii(bytes.data(), bytes.size()));
}

TBytes TclHttpUtils::GetRawBuffer(TStream& AStream) {
    const std::int64_t position = AStream.GetPosition();
    AStream.SetPosition(0);
    TBytes bytes;
    try {
        bytes = AStream.ReadAll();
    } catch (...) {
        AStream.SetPosition(position);
        throw;
    }
    AStream.SetPosition(position);
    return bytes;
}

void TclHttpUtils::RemoveHeaderTrailer(TStrings& AHeader) {
    while (AHeader.Count() > 0 && AHeader.Get(AHeader.Count() - 1).empty())
        AHeader.Delete(AHeader.Count() - 1);
}

void TclHttpUtils::RemoveRequestLine(TStrings& AHeader) {
    if (AHeader.Count() == 0) return;
    const String& line = AHeader.Get(0);
    const std::size_t space = line.find(u' ');
    if (space == String::npos) return;
    const std::size_t colon = line.find(u':');
    if (colon == String::npos || space < colon) AHeader.Delete(0);
}

void TclHttpUtils::SetAuthorizationField(StringView AFieldName, StringView AFieldValue,
                                         TStrings& ARequestHeader) {
    RemoveHeaderTrailer(ARequestHeader);
    TclHeaderFieldList fields;
    fields.Parse(0, ARequestHeader);
    fields.RemoveField(AFieldName);
    ARequestHeader.Add(String(AFieldName) + u": " + String(AFieldValue));
}

// ---- reading a response -----------------------------------------------------

TclResponseHead TclHttpUtils::ReadResponseHeader(TclTcpConnection& AConnection, int AReadSize,
                                                 TclHttpVersion ARequestVersion,
                                                 TStrings& AHeaderLines,
                                                 TclHttpResponseHeader& AResponseHeader) {
    TclResponseHead head;
    head.Version = ARequestVersion;
    AConnection.FIsReadUntilClose = false;
    const TRestore<std::int64_t> limit(AConnection.FBytesToProceed);
    AConnection.FBytesToProceed = std::max(AReadSize, 1);
    AConnection.InitProgress(0, 0);

    // The buffer holds the current head block from its start; interim blocks
    // are cut off in front as they are passed over.
    TMemoryStream buffer;
    std::size_t scanFrom = 0;
    std::size_t end = std::string::npos;
    for (;;) {
        // The read limit counts from here: at most AReadSize bytes per read.
        AConnection.NetworkStream()->InitProgress();
        AConnection.ReadData(&buffer);
        for (;;) {
            end =
                FindHeadEnd(buffer.Memory(), scanFrom, static_cast<std::size_t>(buffer.GetSize()));
            if (end == std::string::npos) break;
            ParseStatusLine(buffer.Memory(), end, ARequestVersion, head);
            if (!IsInterim(head.StatusCode)) break;
            DropFront(buffer, end);
            scanFrom = 0;
        }
        if (end != std::string::npos && head.StatusCode != 0) break;
        // No complete block yet, or one without a status line: read more, and
        // search only what is new (less the two bytes a terminator may share
        // with what came before).
        const auto held = static_cast<std::size_t>(buffer.GetSize());
        if (held > MaxResponseHeadSize)
            throw EclTcpClientError(u"The response header is too large", ResponseHeadTooLargeCode);
        scanFrom = end != std::string::npos ? end : (held > 2 ? held - 2 : 0);
    }

    const auto size = static_cast<std::size_t>(buffer.GetSize());
    buffer.SetPosition(0);
    LoadTextFromStream(buffer, static_cast<std::int64_t>(end), AHeaderLines);
    AResponseHeader.ParseHeader(AHeaderLines);
    head.Extra.assign(buffer.Memory() + end, buffer.Memory() + size);
    return head;
}

std::int64_t TclHttpUtils::GetResponseLength(StringView AMethod, int AStatusCode,
                                             const TclHttpResponseHeader& AResponseHeader) {
    if (HasNoBody(AMethod, AStatusCode)) return 0;
    // Without a usable length the body lasts until the peer closes; reading
    // less would leave the rest to be taken for the next response.
    const std::string length = StringToAscii(Trim(AResponseHeader.GetContentLength()));
    const std::int64_t value =
        ParseDigits(reinterpret_cast<const std::uint8_t*>(length.data()), length.size());
    return value < 0 ? -1 : value;
}

bool TclHttpUtils::ReceiveBody(TclTcpConnection& AConnection, const TclResponseHead& AHead,
                               StringView AMethod, const TclHttpResponseHeader& AResponseHeader,
                               TStream& ADestination) {
    TStream* sink = &ADestination;
    std::unique_ptr<TclGZipInflateStream> gzip;
    if (LowerCase(AResponseHeader.GetContentEncoding()).find(u"gzip") != String::npos) {
        gzip = std::make_unique<TclGZipInflateStream>(ADestination);
        sink = gzip.get();
    }
    const auto extra = static_cast<std::int64_t>(AHead.Extra.size());
    bool inStep = true;

    // An answer without a body has no chunks either, even when it names the
    // coding its body would have had.
    if (SameText(AResponseHeader.GetTransferEncoding(), u"chunked") &&
        !HasNoBody(AMethod, AHead.StatusCode)) {
        TclChunkedStream chunked(*sink);
        AConnection.InitProgress(extra, -1);
        WriteExtra(AHead, chunked);
        while (!chunked.IsCompleted())
            ReadMore(AConnection, chunked);
        inStep = chunked.IgnoredBytes() == 0;
    } else {
        const std::int64_t length = GetResponseLength(AMethod, AHead.StatusCode, AResponseHeader);
        TBodyLimitStream body(*sink, length);
        AConnection.InitProgress(length < 0 ? extra : std::min(extra, length), length);
        WriteExtra(AHead, body);
        if (length < 0) {
            // Delimited by the close: the connection is finished afterwards.
            inStep = false;
            if (AConnection.Active()) {
                const TRestore<bool> untilClose(AConnection.FIsReadUntilClose);
                AConnection.FIsReadUntilClose = true;
                AConnection.ReadData(&body);
            }
        } else {
            // Read no further than the body, so what follows stays unread.
            const TRestore<std::int64_t> limit(AConnection.FBytesToProceed);
            while (body.Remaining() > 0) {
                AConnection.FBytesToProceed = body.Remaining();
                AConnection.NetworkStream()->InitProgress();
                ReadMore(AConnection, body);
            }
            inStep = body.Excess() == 0;
        }
    }

    if (gzip) {
        // A gzip body cut off before its trailer ended early like any other.
        if (!gzip->IsCompleted()) RaiseSocketSystemError(ws::WSAENOTSOCK);
        gzip->Finish();
    }
    return inStep;
}

bool TclHttpUtils::IsStaleConnectionError(const EclSocketError& AError) {
    const int code = AError.ErrorCode();
    return code == ws::WSAECONNABORTED || code == ws::WSAENOTSOCK || code == ws::WSAECONNRESET;
}

bool TclHttpUtils::IsKeepAlive(StringView AValue, TclHttpVersion ARequestVersion,
                               TclHttpVersion AResponseVersion) {
    if (ARequestVersion == hvHttp1_1 && AResponseVersion == hvHttp1_1)
        return !SameText(AValue, u"close");
    return SameText(AValue, u"Keep-Alive");
}

void TclHttpUtils::LoadBodyText(const TBytes& ABody, StringView ACharSet, TStrings& ALines) {
    if (ABody.empty()) return;
    String text = TclTranslator::GetString(ABody, ACharSet);
    if (text.empty()) text = TclTranslator::GetString(ABody, u"us-ascii");
    ALines.SetText(text);
}
