// A certificate of the platform's certificate service, with the descriptive
// fields a verification handler shows, and a list of them.
#pragma once

#include "PlatformCert.h"
#include "RtlDateTime.h"
#include "RtlString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum TclCertificateVersion { cvVersion1, cvVersion2, cvVersion3 };

class TclCertificate {
public:
    // Keeps a reference of its own to the context.
    explicit TclCertificate(PCCERT_CONTEXT AContext);
    ~TclCertificate();
    TclCertificate(const TclCertificate&) = delete;
    TclCertificate& operator=(const TclCertificate&) = delete;

    PCCERT_CONTEXT Context() const { return FContext; }
    const String& IssuedTo() const { return FIssuedTo; }
    const String& IssuedBy() const { return FIssuedBy; }
    const String& SerialNumber() const { return FSerialNumber; }
    const String& Email() const { return FEmail; }
    // Local time.
    TDateTime ValidFrom() const { return FValidFrom; }
    TDateTime ValidTo() const { return FValidTo; }
    const String& FriendlyName() const { return FFriendlyName; }
    // Key usage bits (CERT_DIGITAL_SIGNATURE_KEY_USAGE, ...).
    std::uint32_t Usage() const { return FUsage; }
    TclCertificateVersion Version() const { return FVersion; }
    // Object identifiers, dotted, and their names.
    const String& SignatureAlgorithm() const { return FSignatureAlgorithm; }
    const String& SignatureAlgorithmName() const { return FSignatureAlgorithmName; }
    const String& PublicKeyAlgorithm() const { return FPublicKeyAlgorithm; }
    const String& PublicKeyAlgorithmName() const { return FPublicKeyAlgorithmName; }
    int KeyLength() const { return FKeyLength; }
    const String& Subject() const { return FSubject; }
    // SHA-1 of the certificate, hexadecimal.
    const String& Thumbprint() const { return FThumbprint; }
    const String& SubjectKeyIdentifier() const { return FSubjectKeyIdentifier; }

private:
    PCCERT_CONTEXT FContext;
    String FIssuedTo;
    String FIssuedBy;
    String FSerialNumber;
    String FEmail;
    TDateTime FValidFrom = 0;
    TDateTime FValidTo = 0;
    String FFriendlyName;
    std::uint32_t FUsage = 0;
    TclCertificateVersion FVersion = cvVersion1;
    String FSignatureAlgorithm;
    String FSignatureAlgorithmName;
    String FPublicKeyAlgorithm;
    String FPublicKeyAlgorithmName;
    int FKeyLength = 0;
    String FSubject;
    String FThumbprint;
    String FSubjectKeyIdentifier;
};

class TclCertificateList {
public:
    explicit TclCertificateList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
    ~TclCertificateList() { Clear(); }
    TclCertificateList(const TclCertificateList&) = delete;
    TclCertificateList& operator=(const TclCertificateList&) = delete;

    void Add(TclCertificate* ACertificate) { FItems.push_back(ACertificate); }
    // Adds a copy; only a list that owns its items may, so the copy never leaks.
    void AddFrom(TclCertificate* ACertificate);
    void Delete(std::size_t AIndex);
    void Remove(TclCertificate* ACertificate);
    void Clear();
    TclCertificate* Items(std::size_t AIndex) const { return FItems.at(AIndex); }
    std::size_t Count() const { return FItems.size(); }

private:
    bool FOwnsObjects;
    std::vector<TclCertificate*> FItems;
};
