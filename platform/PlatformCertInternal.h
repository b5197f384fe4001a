// The certificate context as the provider makes it from a TLS session.
#pragma once

#include "PlatformCert.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

// Takes references of its own to the certificate and to the chain's members.
PCCERT_CONTEXT CertCreateFromPeer(X509* leaf, STACK_OF(X509) * chain);

// The parts of a context the provider needs to offer it as a client
// certificate; borrowed, valid while the context lives.
X509* CertLeaf(PCCERT_CONTEXT pCertContext);
STACK_OF(X509) * CertChain(PCCERT_CONTEXT pCertContext);
EVP_PKEY* CertPrivateKey(PCCERT_CONTEXT pCertContext);
