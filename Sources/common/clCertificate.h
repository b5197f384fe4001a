// A certificate of the platform's certificate service, with the descriptive
// fields a verification handler shows, and a list of them.
#pragma once

#include "PlatformCert.h"
#include "RtlString.h"

#include <cstddef>
#include <vector>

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

private:
    PCCERT_CONTEXT FContext;
    String FIssuedTo;
    String FIssuedBy;
    String FSerialNumber;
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
