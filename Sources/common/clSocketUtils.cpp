/*
 * Turns a transport failure code into a thrown EclSocketError. The transport's own negative codes
 * get fixed texts, and every other code is treated as a Winsock number whose text comes from the
 * platform.
 */
#include "clSocketUtils.h"

#include "WinSock.h"

void RaiseSocketError(std::int32_t code) {
    switch (code) {
    case TimeoutErrorCode:
        throw EclSocketError(u"Timeout error occured", code);
    case InvalidAddressCode:
        throw EclSocketError(u"Invalid host address", code);
    case InvalidPortCode:
        throw EclSocketError(u"Invalid port number", code);
    case InvalidBatchSizeCode:
        throw EclSocketError(u"Invalid Batch Size", code);
    case NetworkStreamRequiredCode:
        throw EclSocketError(u"NetworkStream is required", code);
    case ConnectionNotActiveCode:
        throw EclSocketError(u"The connection to the server is not active", code);
    case InvalidAddressFamilyCode:
        throw EclSocketError(u"Invalid address family", code);
    case SocksFieldTooLongCode:
        throw EclSocketError(u"SOCKS error: host name, user name or password longer than 255 bytes",
                             code);
    case QuitRequestedCode:
        throw EclSocketError(u"The program is closing", code);
    // Any code outside the list, including any positive one, is taken as a platform error number.
    default:
        RaiseSocketSystemError(code);
    }
}

void RaiseSocketSystemError(std::int32_t code) {
    throw EclSocketError(Utf8ToString(ws::WsaErrorText(code)), code);
}

void RaiseLastSocketError() {
    // Reads the calling thread's Winsock error, so it must run before another socket call on that
    // thread can replace it.
    RaiseSocketSystemError(ws::WSAGetLastError());
}
