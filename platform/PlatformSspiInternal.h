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
