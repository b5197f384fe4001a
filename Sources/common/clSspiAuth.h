// Integrated authentication through the platform security provider: the
// credentials record for an explicit user, and the client side of a
// Negotiate or NTLM handshake, one token at a time.
#pragma once

#include "RtlString.h"
#include "clSspi.h"

// Explicit credentials. "DOMAIN\user" (or "DOMAIN/user") names the domain;
// a user name without either has an empty domain. The record's texts are
// 8-bit in the ANSI code page and live as long as this object.
class TclAuthIdentity {
public:
    TclAuthIdentity(StringView AUser, StringView APassword);
    ~TclAuthIdentity();
    TclAuthIdentity(const TclAuthIdentity&) = delete;
    TclAuthIdentity& operator=(const TclAuthIdentity&) = delete;

    const String& GetUser() const { return FUser; }
    const String& GetPassword() const { return FPassword; }
    const String& GetDomain() const { return FDomain; }
    const SEC_WINNT_AUTH_IDENTITY_A& GetIdentity() const { return FIdentity; }

private:
    String FUser;
    String FPassword;
    String FDomain;
    SEC_WINNT_AUTH_IDENTITY_A FIdentity;
    // The zero-terminated texts the record points into.
    TBytes FUserBytes;
    TBytes FDomainBytes;
    TBytes FPasswordBytes;
};

// A credentials handle and a security context of the provider, both released
// with the object.
class TclNtAuthSspi : public TclSspi {
public:
    explicit TclNtAuthSspi(SecurityFunctionTableA* AFunctionTable = nullptr)
        : TclSspi(AFunctionTable) {}
    ~TclNtAuthSspi() override;

protected:
    void ReleaseHandles();

    CredHandle FCredHandle;
    CtxtHandle FCtxtHandle;
};

class TclNtAuthClientSspi : public TclNtAuthSspi {
public:
    using TclNtAuthSspi::TclNtAuthSspi;

    // One step of the handshake with package APackage ("Negotiate", "NTLM")
    // towards ATargetName ("HTTP/host"). ABuffer holds the server's token
    // (empty: start a new handshake with new credentials, AuthIdentity's or
    // the logged-on user's) and is replaced with the token to send. True when
    // the handshake is complete on the client's side. Provider failures raise
    // EclSSPIError with the provider status.
    bool GenChallenge(StringView APackage, TBytes& ABuffer, StringView ATargetName,
                      const TclAuthIdentity* AuthIdentity);

    // Whether the current handshake has a context yet (past its first step).
    bool HasContext() const { return FCtxtHandle.Valid(); }
};
