// Real authentication peers for one test: a Kerberos realm with its own KDC,
// and Apache with Basic, Digest and GSSAPI (Negotiate, NTLM) areas. Each
// lives in its own temporary folder, listens on free loopback ports and is
// stopped with its object; the KDC's environment (KRB5_CONFIG, KRB5CCNAME,
// ...) is set for the test process while it lives.
#pragma once

#include "PeerProcess.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The realm TEST.REALM with the user "alice" (password "alicepw") and the
// service HTTP/localhost, whose keys are in Keytab().
class KdcPeer {
public:
    KdcPeer();
    ~KdcPeer();

    // Logs alice on: a forwardable ticket in the test's credentials cache.
    bool Kinit() const;
    // Empties the credentials cache (nobody logged on).
    void Kdestroy() const;
    // Marks HTTP/localhost as trusted for delegation, or not.
    void SetOkAsDelegate(bool AOn) const;
    std::string Keytab() const { return FDir.File("http.keytab"); }
    const std::string& Folder() const { return FDir.Path(); }

private:
    testing_support::TempDir FDir;
    std::vector<std::pair<std::string, std::string>> FSavedEnv;
    std::unique_ptr<PeerProcess> FProcess;
};

// Apache on 127.0.0.1:Port() with one protected folder per scheme, each
// holding index.html ("ok <folder>"):
//   /basic      Basic, alice:alicepw
//   /digest     Digest (qop auth, MD5), realm "Digest Area", alice:alicepw
//   /negotiate  Negotiate with Kerberos; delegated tickets land in
//               DelegatedFolder()
//   /either     Negotiate or Basic (checked against the KDC)
//   /ntlm       NTLM and Negotiate with NTLMSSP, TESTDOM\alice:alicepw
// The Kerberos areas need `kdc`.
class ApachePeer {
public:
    explicit ApachePeer(const KdcPeer* kdc = nullptr);
    ~ApachePeer();

    int Port() const { return FPort; }
    std::string DelegatedFolder() const { return FDir.File("delegated"); }
    std::string ErrorLog() const;

private:
    testing_support::TempDir FDir;
    int FPort;
    std::unique_ptr<PeerProcess> FProcess;
};
