// The security provider as the TLS stream sees it: its results, its error
// with the status texts, and the object that holds the provider's function
// table for one session.
#pragma once

#include "PlatformSspi.h"
#include "RtlException.h"

#include <cstdint>

// Where a provider call leaves the session.
enum TclSspiReturnCode {
    rcOK,
    rcError,
    rcReAuthNeeded,
    rcAuthContinueNeeded,
    rcAuthDataNeeded,
    rcAuthMoreDataNeeded,
    rcCompleteNeeded,
    rcContinueNeeded,
    rcClosingNeeded,
    rcMoreDataNeeded,
    rcEncodeNeeded,
    rcContinueAndMoreDataNeeded,
    rcCredentialNeeded
};

// A provider failure; the code is the provider status, or one of the
// negative codes below when the failure is the layer's own.
class EclSSPIError : public Exception {
public:
    EclSSPIError(String message, std::int32_t errorCode)
        : Exception(std::move(message)), FErrorCode(errorCode) {}
    std::int32_t ErrorCode() const { return FErrorCode; }

private:
    std::int32_t FErrorCode;
};

// The layer's own failures, each with its text in the status table.
inline constexpr std::int32_t SspiLoadErrorCode = -1;
inline constexpr std::int32_t SspiInitRoutineErrorCode = -2;
inline constexpr std::int32_t SspiInitPackageErrorCode = -3;
inline constexpr std::int32_t SspiAcquireCredentialsErrorCode = -4;
inline constexpr std::int32_t SspiNoPackageErrorCode = -5;
inline constexpr std::int32_t SspiQueryPackageErrorCode = -6;
inline constexpr std::int32_t SspiLocalCertificateErrorCode = -9;
inline constexpr std::int32_t SspiServerCredentialsErrorCode = -11;
inline constexpr std::int32_t SspiNotSupportedErrorCode = -12;

// The status table's text for a provider status or certificate error; false
// when the table does not hold the code.
bool SspiStatusText(std::int32_t code, String& text);
// The text for `code`, or "The unknown error was occured: <hex>".
String SspiErrorText(std::int32_t code);

// Raises `status` with its text, or with the text of `fallback` when the
// table does not know the status.
[[noreturn]] void RaiseSspiError(SECURITY_STATUS status, std::int32_t fallback = 0);

// The result of a provider status; every other status raises.
TclSspiReturnCode SspiResult(SECURITY_STATUS status, std::int32_t fallback = 0);

// Frees a token the provider allocated, on every path.
class TclSspiTokenGuard {
public:
    TclSspiTokenGuard(SecurityFunctionTableA* ATable, SecBuffer& AToken)
        : FTable(ATable), FToken(AToken) {}
    ~TclSspiTokenGuard() {
        if (FToken.pvBuffer) FTable->FreeContextBuffer(FToken.pvBuffer);
    }
    TclSspiTokenGuard(const TclSspiTokenGuard&) = delete;
    TclSspiTokenGuard& operator=(const TclSspiTokenGuard&) = delete;

private:
    SecurityFunctionTableA* FTable;
    SecBuffer& FToken;
};

class TclSspi {
public:
    // A null table means the platform's provider, taken at first use.
    explicit TclSspi(SecurityFunctionTableA* AFunctionTable = nullptr);
    virtual ~TclSspi();
    TclSspi(const TclSspi&) = delete;
    TclSspi& operator=(const TclSspi&) = delete;

protected:
    SecurityFunctionTableA* FunctionTable();

private:
    SecurityFunctionTableA* FFunctionTable;
};
