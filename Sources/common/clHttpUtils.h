// Reading an HTTP response from a connection, shared by the HTTP client and
// the tunnelling proxy client: the status line and header block, the length
// of the body, and the body itself through the chunked and gzip decoders.
//
// Invariants:
// - The body never takes bytes that belong to the next response: at most the
//   announced length is passed on, and any bytes seen beyond the body mean the
//   connection is out of step and must be closed.
// - A body that ends before it is complete raises; it is never reported as
//   a short success.
// - How the bytes arrive (one read, many reads, one byte at a time) changes
//   nothing in the result.
#pragma once

#include "RtlStream.h"
#include "RtlString.h"
#include "RtlStrings.h"

#include <cstddef>
#include <cstdint>

class EclSocketError;
class TclTcpConnection;
class TclHttpResponseHeader;

enum TclHttpVersion { hvHttp1_0, hvHttp1_1 };
// atBasic sends Basic credentials before any challenge; atAutoDetect waits
// for one.
enum TclAuthorizationType { atBasic, atAutoDetect };

// A head block (status line and fields) may not grow beyond this; a peer that
// sends more is not speaking HTTP to us.
inline constexpr std::size_t MaxResponseHeadSize = 1024 * 1024;
// EclTcpClientError code for a head larger than MaxResponseHeadSize.
inline constexpr std::int32_t ResponseHeadTooLargeCode = -102;

// What ReadResponseHeader found besides the header lines.
struct TclResponseHead {
    TclHttpVersion Version = hvHttp1_1;
    int StatusCode = 0;
    String StatusText;
    // Bytes that came after the head in the same reads: the start of the body.
    TBytes Extra;
};

class TclHttpUtils {
public:
    TclHttpUtils() = delete;

    // --- status line --------------------------------------------------------
    // Each reads from ADataPos up to its delimiter, never beyond ASize, and
    // moves ADataPos onto the delimiter; without a delimiter the position
    // stays and the default comes back.

    // "HTTP/1.0" or "HTTP/1.1" (any case, blanks trimmed) up to the first space.
    static TclHttpVersion ExtractResponseVersion(const std::uint8_t* ABuffer, std::size_t ASize,
                                                 std::size_t& ADataPos,
                                                 TclHttpVersion ADefaultValue);
    // Decimal digits up to the first space, CR or LF; 0 when they are not a
    // number.
    static int ExtractStatusCode(const std::uint8_t* ABuffer, std::size_t ASize,
                                 std::size_t& ADataPos);
    // Up to the first LF (or the end), trimmed.
    static String ExtractStatusText(const std::uint8_t* ABuffer, std::size_t ASize,
                                    std::size_t& ADataPos);

    // --- header lists ---------------------------------------------------------
    // ACount bytes from the stream, as us-ascii, become the lines of AList.
    static void LoadTextFromStream(TStream& AStream, std::int64_t ACount, TStrings& AList);
    // The whole stream; its position is left as it was.
    static TBytes GetRawBuffer(TStream& AStream);
    // Deletes empty lines at the end.
    static void RemoveHeaderTrailer(TStrings& AHeader);
    // Deletes a first line that is a request or status line, not a field.
    static void RemoveRequestLine(TStrings& AHeader);
    // Replaces the field's first occurrence with "Name: value" at the end.
    static void SetAuthorizationField(StringView AFieldName, StringView AFieldValue,
                                      TStrings& ARequestHeader);

    // --- reading a response -------------------------------------------------
    // Reads the status line and header block with reads of at most AReadSize
    // bytes (1 reads nothing beyond the head). Interim answers (1xx but 101)
    // are skipped. The head's lines go to AHeaderLines (status line first) and
    // are parsed into AResponseHeader. A head over MaxResponseHeadSize raises
    // EclTcpClientError; a peer that closes first raises EclSocketError 10038.
    static TclResponseHead ReadResponseHeader(TclTcpConnection& AConnection, int AReadSize,
                                              TclHttpVersion ARequestVersion,
                                              TStrings& AHeaderLines,
                                              TclHttpResponseHeader& AResponseHeader);

    // The body's length: -1 when it lasts until the peer closes.
    static std::int64_t GetResponseLength(StringView AMethod, int AStatusCode,
                                          const TclHttpResponseHeader& AResponseHeader);

    // Passes the body (the head's extra bytes, then what the connection
    // delivers) through the chunked and gzip decoders into ADestination.
    // Returns false when the connection must not be used again: the body was
    // delimited by the peer's close, or bytes beyond the body were seen. A
    // body that ends early raises EclSocketError 10038.
    static bool ReceiveBody(TclTcpConnection& AConnection, const TclResponseHead& AHead,
                            StringView AMethod, const TclHttpResponseHeader& AResponseHeader,
                            TStream& ADestination);

    // A kept connection the peer dropped between two requests: seen as a
    // close, an abort or a reset on the first write or read of the next one.
    static bool IsStaleConnectionError(const EclSocketError& AError);

    // Whether the server keeps the connection open, from the value of the
    // "Connection" (or "Proxy-Connection") field.
    static bool IsKeepAlive(StringView AValue, TclHttpVersion ARequestVersion,
                            TclHttpVersion AResponseVersion);

    // The body as text in ACharSet replaces the lines of ALines; an empty
    // body leaves them as they were.
    static void LoadBodyText(const TBytes& ABody, StringView ACharSet, TStrings& ALines);
};
