#include "clCertificate.h"

#include "RtlException.h"

#include <algorithm>

TclCertificate::TclCertificate(PCCERT_CONTEXT AContext)
    : FContext(CertDuplicateCertificateContext(AContext)) {
    FIssuedTo = Utf8ToString(CertSimpleName(FContext, false));
    FIssuedBy = Utf8ToString(CertSimpleName(FContext, true));
    FSerialNumber = Utf8ToString(CertSerialNumber(FContext));
}

TclCertificate::~TclCertificate() {
    CertFreeCertificateContext(FContext);
}

void TclCertificateList::AddFrom(TclCertificate* ACertificate) {
    if (!FOwnsObjects) throw Exception(u"A copy needs a list that owns its certificates");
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
