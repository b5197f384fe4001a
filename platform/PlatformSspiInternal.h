// The packages behind the platform's security provider: TLS over OpenSSL,
// Negotiate and NTLM over GSSAPI. InitSecurityInterfaceA hands out one table
// that sends each call to the package that owns the name or the handle.
#pragma once

#include "PlatformSspi.h"

// The TLS package (UNISP_NAME_A).
SecurityFunctionTableA& TlsSecurityProvider();

// The Negotiate and NTLM packages.
SecurityFunctionTableA& GssSecurityProvider();
bool IsGssPackage(const char* APackage);
// Whether a credential or context handle came from GssSecurityProvider.
bool IsGssHandle(const SecHandle* AHandle);

// A handle carries a package's object: its address, and a tag naming the
// kind of object, so that a handle of another kind or package is refused.
template <class T> T* HandleObject(const SecHandle* AHandle, std::uintptr_t ATag) {
    return AHandle && AHandle->dwUpper == ATag ? reinterpret_cast<T*>(AHandle->dwLower) : nullptr;
}

template <class T> void SetHandleObject(SecHandle& AHandle, T* AObject, std::uintptr_t ATag) {
    AHandle.dwLower = reinterpret_cast<std::uintptr_t>(AObject);
    AHandle.dwUpper = ATag;
}

// Frees the handle's object and clears the handle.
template <class T> SECURITY_STATUS DeleteHandleObject(SecHandle* AHandle, std::uintptr_t ATag) {
    T* object = HandleObject<T>(AHandle, ATag);
    if (!object) return SEC_E_INVALID_HANDLE;
    delete object;
    *AHandle = {};
    return SEC_E_OK;
}
