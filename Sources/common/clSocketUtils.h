// Errors of the network transport.
#pragma once

#include "RtlException.h"

#include <cstdint>

// A transport failure: a platform error number, or a negative code of the
// transport itself.
class EclSocketError : public Exception {
public:
    EclSocketError(String message, std::int32_t errorCode)
        : Exception(std::move(message)), FErrorCode(errorCode) {}
    std::int32_t ErrorCode() const { return FErrorCode; }

private:
    std::int32_t FErrorCode;
};

// A SOCKS server refused the exchange; the code is the reply's status byte.
class EclSocksFirewallError : public EclSocketError {
public:
    using EclSocketError::EclSocketError;
};

// A failure of a protocol client above the transport (the TCP client
// component and the clients built on it).
class EclTcpClientError : public EclSocketError {
public:
    using EclSocketError::EclSocketError;
};

// The transport's own failures.
inline constexpr std::int32_t TimeoutErrorCode = -1;
inline constexpr std::int32_t InvalidAddressCode = -2;
inline constexpr std::int32_t InvalidPortCode = -3;
inline constexpr std::int32_t InvalidBatchSizeCode = -4;
inline constexpr std::int32_t NetworkStreamRequiredCode = -5;
inline constexpr std::int32_t ConnectionNotActiveCode = -6;
inline constexpr std::int32_t InvalidAddressFamilyCode = -7;
// A SOCKS host name, user name or password does not fit its length byte.
inline constexpr std::int32_t SocksFieldTooLongCode = -8;
// The program's message loop was asked to end while a network wait ran (a
// name lookup, a connect, a handshake, data): the wait is abandoned rather
// than held until its time-out.
inline constexpr std::int32_t QuitRequestedCode = -9;

// Raises the transport failure `code` (one of the negative codes above) with
// its fixed text.
[[noreturn]] void RaiseSocketError(std::int32_t code);
// Raises a platform failure with the platform's text for the Winsock number.
[[noreturn]] void RaiseSocketSystemError(std::int32_t code);
// Raises the calling thread's last socket error.
[[noreturn]] void RaiseLastSocketError();
