// Cookies: the items received in "Set-Cookie" and "Set-Cookie2" fields, the
// list that parses them from a response and writes them into one "Cookie"
// request field, and the store that merges them and selects them again for
// each request.
//
// Invariants:
// - A cookie reaches only the hosts its domain names: a host matches a domain
//   when it equals it or ends with it on a label boundary ("api.example.test"
//   matches ".example.test", "badexample.test" does not). A Domain attribute
//   that the sending host itself does not match is refused when received.
// - Attributes are whole ";"-separated pairs named exactly (any case): text
//   inside a value never sets an attribute.
// - Text from the network never raises: an unreadable date is no date, a
//   huge max-age is clamped.
#pragma once

#include "RtlCollection.h"
#include "RtlComponent.h"
#include "RtlDateTime.h"
#include "RtlStream.h"
#include "RtlStrings.h"
#include "RtlSync.h"

#include <cstdint>
#include <functional>
#include <memory>

enum TclCookieFormat { cfNetscape, cfRFC2109, cfRFC2965 };

class TclCookieItem : public TCollectionItem {
public:
    explicit TclCookieItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
    String ClassName() const override { return u"TclCookieItem"; }
    // Copies every property of another cookie.
    void Assign(const TPersistent* Source) override;

    // An expiry is set (values from -1 to 0 mean none: a session cookie).
    bool IsPersistent() const { return FExpires > 0 || FExpires < -1; }
    // Max-age 0, or a persistent cookie whose expiry lies before ANow.
    bool IsExpired(TDateTime ANow) const;
    bool IsExpired() const { return IsExpired(Now()); }

    bool GetSecure() const { return FSecure; }
    void SetSecure(bool Value) { FSecure = Value; }
    const String& GetValue() const { return FValue; }
    void SetValue(StringView Value) { FValue = String(Value); }
    // Local time; -1 for none.
    TDateTime GetExpires() const { return FExpires; }
    void SetExpires(TDateTime Value) { FExpires = Value; }
    const String& GetName() const { return FName; }
    void SetName(StringView Value) { FName = String(Value); }
    // Always with a leading ".".
    const String& GetDomain() const { return FDomain; }
    void SetDomain(StringView Value) { FDomain = String(Value); }
    const String& GetPath() const { return FPath; }
    void SetPath(StringView Value) { FPath = String(Value); }
    // The field value as received.
    const String& GetCookieData() const { return FCookieData; }
    void SetCookieData(StringView Value) { FCookieData = String(Value); }
    bool GetDiscard() const { return FDiscard; }
    void SetDiscard(bool Value) { FDiscard = Value; }
    // Seconds; -1 when not given. A new positive value fills an expiry that is
    // not set yet (never beyond the last representable moment).
    std::int64_t GetMaxAge() const { return FMaxAge; }
    void SetMaxAge(std::int64_t Value);
    std::int32_t GetVersion() const { return FVersion; }
    void SetVersion(std::int32_t Value) { FVersion = Value; }
    // Comma-separated ports; empty: any.
    const String& GetPort() const { return FPort; }
    void SetPort(StringView Value) { FPort = String(Value); }
    const String& GetCommentURL() const { return FCommentURL; }
    void SetCommentURL(StringView Value) { FCommentURL = String(Value); }
    const String& GetComment() const { return FComment; }
    void SetComment(StringView Value) { FComment = String(Value); }
    TclCookieFormat GetFormat() const { return FFormat; }
    void SetFormat(TclCookieFormat Value) { FFormat = Value; }

private:
    bool FSecure = false;
    String FValue;
    TDateTime FExpires = -1.0;
    String FName;
    String FDomain;
    String FPath;
    String FCookieData;
    bool FDiscard = false;
    std::int64_t FMaxAge = -1;
    std::int32_t FVersion = 0;
    String FPort;
    String FCommentURL;
    String FComment;
    TclCookieFormat FFormat = cfNetscape;
};

class TclCookieList : public TCollection {
public:
    explicit TclCookieList(TPersistent* AOwner = nullptr);
    String ClassName() const override { return u"TclCookieList"; }

    TclCookieItem* Items(int AIndex) const {
        return static_cast<TclCookieItem*>(TCollection::Items(AIndex));
    }
    TclCookieItem* Add() { return static_cast<TclCookieItem*>(TCollection::Add()); }
    TclCookieItem* Add(StringView AName, StringView AValue, StringView ADomain, StringView APath);
    // Domain and path from a URL; a cookie for "localhost" gets the domain
    // ".local", which is sent back to localhost only.
    TclCookieItem* Add(StringView AName, StringView AValue, StringView AUrl);
    // The first item from AStartFrom on with that name (any case), or null.
    TclCookieItem* CookieByName(StringView AName, int AStartFrom = 0) const;
    // By name ascending, then by path descending (any case); stable.
    void Sort();

    // Replaces the items with the cookies of every "Set-Cookie" and
    // "Set-Cookie2" field of the header lines, in order, as received from
    // ADomain:APort for the request path APath.
    virtual void GetResponseCookies(const TStrings& AResponseHeader, StringView ADomain,
                                    StringView APath, int APort);
    // Replaces every "Cookie" field of the header lines with one that holds
    // all items, in order ("a=1; b=2"); an empty list writes none.
    virtual void SetRequestCookies(TStrings& ARequestHeader) const;
    // A count, then every item's properties, in the form-stream codec.
    // Loading replaces the items only when the whole stream could be read.
    virtual void Load(TStream& AStream);
    virtual void Save(TStream& AStream) const;

protected:
    // "name=value", as sent in the "Cookie" field.
    virtual String GetCookieText(const TclCookieItem& AItem) const;
    // Adds the cookie of one field value, unless it is empty or refused.
    virtual void ParseResponseCookie(StringView AFieldName, StringView AFieldValue, int APort,
                                     StringView APath, StringView ADomain);
};

class TclCookieManager;
using TclCookieEvent =
    std::function<void(TclCookieManager* Sender, TclCookieItem* ACookie, bool& Allow)>;
using TclUpdateCookieEvent = std::function<void(TclCookieManager* Sender, TclCookieItem* AOldCookie,
                                                TclCookieItem* ANewCookie, bool& Allow)>;
using TclAcceptCookieEvent =
    std::function<void(TclCookieManager* Sender, TclCookieItem* ACookie, StringView ADomain,
                       StringView APath, int APort, bool ASecure, bool& Allow)>;

// True when a request to AHost may carry a cookie of ADomain (both taken with
// or without the leading ".", any case).
bool CookieDomainMatches(StringView ADomain, StringView AHost);
// True when a request for APath may carry a cookie of ACookiePath.
bool CookiePathMatches(StringView ACookiePath, StringView APath);

class TclCookieManager : public TComponent {
public:
    explicit TclCookieManager(TComponent* AOwner = nullptr);
    ~TclCookieManager() override;
    String ClassName() const override { return u"TclCookieManager"; }

    // Merges received cookies: new ones are added, known ones (same name,
    // domain and path) updated, or deleted when the received one has expired.
    void AddCookies(const TclCookieList& ACookies);
    // Fills ACookies with copies of the stored cookies for this request, sorted.
    void GetCookies(TclCookieList& ACookies, StringView ADomain, StringView APath, int APort,
                    bool ASecure);
    void Clear();
    void ClearExpired();
    void ClearNonPersistent();
    // The store's lock; the operations above take it themselves.
    void BeginUpdate() { FAccessor.Enter(); }
    void EndUpdate() { FAccessor.Leave(); }

    TclCookieList& GetCookies() { return *FCookies; }

    TclCookieEvent OnAddCookie;
    TclCookieEvent OnDeleteCookie;
    TclUpdateCookieEvent OnUpdateCookie;
    TclAcceptCookieEvent OnAcceptCookie;

protected:
    virtual void DoAddCookie(TclCookieItem* ACookie, bool& Allow);
    virtual void DoDeleteCookie(TclCookieItem* ACookie, bool& Allow);
    virtual void DoUpdateCookie(TclCookieItem* AOldCookie, TclCookieItem* ANewCookie, bool& Allow);
    virtual void DoAcceptCookie(TclCookieItem* ACookie, StringView ADomain, StringView APath,
                                int APort, bool ASecure, bool& Allow);

private:
    // Deletes the expired cookies, last first; the lock is held.
    void DeleteExpired();

    std::unique_ptr<TclCookieList> FCookies;
    TCriticalSection FAccessor;
};
