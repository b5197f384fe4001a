/*
 * Wraps a platform certificate context. The constructor takes its own reference with
 * CertDuplicateCertificateContext, and the destructor releases it. The constructor reads the names
 * and serial number, and, when CertDescribe succeeds, the descriptive fields, converting each from
 * UTF-8 and turning the Unix validity times into local time. TclCertificateList holds raw pointers
 * and deletes them in Delete, Remove and Clear only when it was built to own them.
 */
#include "clCertificate.h"

#include "RtlException.h"

#include <algorithm>

TclCertificate::TclCertificate(PCCERT_CONTEXT AContext)
    : FContext(CertDuplicateCertificateContext(AContext)) {
    FIssuedTo = Utf8ToString(CertSimpleName(FContext, false));
    FIssuedBy = Utf8ToString(CertSimpleName(FContext, true));
    FSerialNumber = Utf8ToString(CertSerialNumber(FContext));
    CertDescription d;
    // When CertDescribe fails, only both names and the serial number are filled; every other field
    // keeps its default.
    if (!CertDescribe(FContext, &d)) return;
    FEmail = Utf8ToString(d.Email);
    FValidFrom = UniversalTimeToLocal(UnixToDateTime(d.NotBefore));
    FValidTo = UniversalTimeToLocal(UnixToDateTime(d.NotAfter));
    FFriendlyName = Utf8ToString(d.FriendlyName);
    FUsage = d.KeyUsage;
    // The version is forced into 1..3, then made zero-based: 0 gives cvVersion1, 7 gives
    // cvVersion3.
    FVersion = static_cast<TclCertificateVersion>(std::clamp(d.Version, 1, 3) - 1);
    FSignatureAlgorithm = Utf8ToString(d.SignatureAlgorithm);
    FSignatureAlgorithmName = Utf8ToString(d.SignatureAlgorithmName);
    FPublicKeyAlgorithm = Utf8ToString(d.PublicKeyAlgorithm);
    FPublicKeyAlgorithmName = Utf8ToString(d.PublicKeyAlgorithmName);
    FKeyLength = d.KeyLength;
    FSubject = Utf8ToString(d.Subject);
    FThumbprint = Utf8ToString(d.Thumbprint);
    FSubjectKeyIdentifier = Utf8ToString(d.SubjectKeyIdentifier);
}

TclCertificate::~TclCertificate() {
    CertFreeCertificateContext(FContext);
}

void TclCertificateList::AddFrom(TclCertificate* ACertificate) {
    if (!FOwnsObjects) throw Exception(u"A copy needs a list that owns its certificates");
    // The copy takes a context reference of its own, so it outlives ACertificate.
    FItems.push_back(new TclCertificate(ACertificate->Context()));
}

void TclCertificateList::Delete(std::size_t AIndex) {
    TclCertificate* item = FItems.at(AIndex);
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(AIndex));
    if (FOwnsObjects) delete item;
}

void TclCertificateList::Remove(TclCertificate* ACertificate) {
    const auto it = std::find(FItems.begin(), FItems.end(), ACertificate);
    if (it != FItems.end()) Delete(static_cast<std::size_t>(it - FItems.begin()));
}

void TclCertificateList::Clear() {
    if (FOwnsObjects)
        for (TclCertificate* item : FItems)
            delete item;
    FItems.clear();
}
