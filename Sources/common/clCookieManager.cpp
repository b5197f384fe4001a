/*
 * Turns Set-Cookie fields into TclCookieList items, matches cookies against a request's host,
 * path, port and secure flag, and keeps a lock-guarded store in TclCookieManager. A response goes
 * GetResponseCookies, then ParseResponseCookie per field, then AddCookies, which merges into the
 * store under FAccessor. A request goes GetCookies, which filters and sorts copies, then
 * SetRequestCookies writes them into one Cookie field. AddCookies and GetCookies drop expired
 * cookies first. The Do* hooks let event handlers veto or override each decision through Allow.
 * Save and Load use one fixed field order that both must keep.
 */
#include "clCookieManager.h"

#include "clCookieDate.h"
#include "clHeaderFieldList.h"
#include "clUriUtils.h"

#include "RtlConvert.h"
#include "RtlException.h"
#include "RtlReader.h"
#include "RtlWriter.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The last moment an expiry can hold.
std::int64_t LastMillisecond() {
    // Computed once, on the first call; it caps the expiries derived from Max-Age.
    static const std::int64_t last =
        DateTimeToMilliseconds(EncodeDateTime(9999, 12, 31, 23, 59, 59, 0));
    return last;
}

// Trimmed, lower-cased, with a leading ".".
String DottedDomain(StringView ADomain) {
    String domain = LowerCase(Trim(ADomain));
    // Example: " Example.Test " becomes ".example.test", and an empty input becomes ".".
    if (domain.empty() || domain[0] != u'.') domain.insert(domain.begin(), u'.');
    return domain;
}

// A host written as an address ("127.0.0.1", "[::1]", "::1") has no parent
// domains: only the address itself matches it.
bool IsAddressHost(StringView ADottedHost) {
    // The argument is already dotted, so its leading "." is skipped; a host made only of digits
    // and dots, or holding ":" or starting with "[", counts as an address.
    const StringView host = ADottedHost.substr(1);
    if (host.empty()) return false;
    if (host.find(u':') != StringView::npos || host[0] == u'[') return true;
    return std::all_of(host.begin(), host.end(),
                       [](char16_t c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

// A domain text that names at least one label: not "..x", not ".x.".
bool IsSaneDomain(StringView ADotted) {
    // ".x" passes because no further dot follows; "..x" fails because its second dot sits at index
    // 1; ".x." fails because nothing follows its last dot; "." is too short.
    if (ADotted.size() < 2) return false;
    const std::size_t dot = ADotted.find(u'.', 1);
    return dot == StringView::npos || (dot >= 2 && dot + 1 < ADotted.size());
}

String TrimmedPath(StringView APath) {
    String path = LowerCase(Trim(APath));
    // Paths are compared lower-cased, and an empty path means the root "/".
    return path.empty() ? String(u"/") : path;
}

String Unquote(StringView AText) {
    String text = Trim(AText);
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Decimal digits with an optional "-"; huge values are clamped to the 64-bit
// range. False for anything that is not a number.
bool ReadClampedNumber(StringView AText, std::int64_t& AValue) {
    const bool negative = !AText.empty() && AText[0] == u'-';
    const StringView digits = negative ? AText.substr(1) : AText;
    if (digits.empty()) return false;
    std::int64_t value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return false;
        // The test guarantees that value * 10 + 9 still fits; once it fails, every further digit
        // pins the value at the maximum, so a 25-digit negative text gives the negated maximum.
        if (value <= (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            value = value * 10 + (c - u'0');
        else
            value = std::numeric_limits<std::int64_t>::max();
    }
    AValue = negative ? -value : value;
    return true;
}

bool PortMatches(StringView APorts, int APort) {
    // No Port attribute means any port; otherwise each comma entry, trimmed and unquoted, is
    // compared with the port's decimal text, so 443 matches "80, 443".
    if (Trim(APorts).empty()) return true;
    const String port = IntToStr(APort);
    for (const String& entry : SplitString(APorts, u','))
        if (Unquote(entry) == port) return true;
    return false;
}

// One "name[=value]" piece of a Set-Cookie value.
struct TPair {
    String Name;
    String Value;
    bool HasValue = false;
};

TPair SplitPair(StringView APiece) {
    TPair pair;
    // Only the first "=" splits, so "a=b=c" gives name "a" and value "b=c"; a piece without "=",
    // such as "Secure", is a bare name with HasValue false.
    const std::size_t eq = APiece.find(u'=');
    if (eq == StringView::npos) {
        pair.Name = Trim(APiece);
        return pair;
    }
    pair.Name = Trim(APiece.substr(0, eq));
    pair.Value = Unquote(APiece.substr(eq + 1));
    pair.HasValue = true;
    return pair;
}

} // namespace

// ---- matching ---------------------------------------------------------------

bool CookieDomainMatches(StringView ADomain, StringView AHost) {
    const String domain = DottedDomain(ADomain);
    const String host = DottedDomain(AHost);
    // What a cookie added for localhost is stored under.
    if (domain == u".local") return host == u".localhost" || host == u".local";
    // An unusable domain such as "..x" matches no host, not even an equal one.
    if (!IsSaneDomain(domain)) return false;
    if (host == domain) return true;
    if (IsAddressHost(host)) return false;
    // The domain starts with ".", so a suffix match ends on a label boundary.
    return host.size() > domain.size() &&
           StringView(host).substr(host.size() - domain.size()) == domain;
}

bool CookiePathMatches(StringView ACookiePath, StringView APath) {
    const String cookiePath = TrimmedPath(ACookiePath);
    const String path = TrimmedPath(APath);
    // The cookie path must be a prefix of the request path, after both are trimmed and
    // lower-cased.
    if (path.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    // An equal path, or a cookie path ending in "/", needs no boundary check: "/api/" covers
    // "/api/x".
    if (path.size() == cookiePath.size() || cookiePath.back() == u'/') return true;
    // "/api" covers "/api/x" and "/api?q", not "/apix".
    const char16_t next = path[cookiePath.size()];
    return next == u'/' || next == u'?';
}

// ---- TclCookieItem ----------------------------------------------------------

void TclCookieItem::Assign(const TPersistent* Source) {
    const auto* source = dynamic_cast<const TclCookieItem*>(Source);
    if (!source) {
        TCollectionItem::Assign(Source);
        return;
    }
    FSecure = source->FSecure;
    FValue = source->FValue;
    FExpires = source->FExpires;
    FName = source->FName;
    FDomain = source->FDomain;
    FPath = source->FPath;
    FCookieData = source->FCookieData;
    FDiscard = source->FDiscard;
    FMaxAge = source->FMaxAge;
    FVersion = source->FVersion;
    FPort = source->FPort;
    FCommentURL = source->FCommentURL;
    FComment = source->FComment;
    FFormat = source->FFormat;
}

bool TclCookieItem::IsExpired(TDateTime ANow) const {
    // Max-Age 0 expires the cookie at once whatever its expiry; a session cookie never expires
    // here otherwise.
    return FMaxAge == 0 || (IsPersistent() && FExpires < ANow);
}

void TclCookieItem::SetMaxAge(std::int64_t Value) {
    if (Value == FMaxAge) return;
    FMaxAge = Value;
    // Only a positive Max-Age fills the expiry, and only while none is set (FExpires below 0);
    // zero or negative values just record the number.
    if (Value <= 0 || FExpires >= 0) return;
    const std::int64_t now = DateTimeToMilliseconds(Now());
    const std::int64_t left = LastMillisecond() - now;
    // Comparing against the seconds left before LastMillisecond keeps now + Value * MSecsPerSec
    // from overflowing or passing the last day; a huge Max-Age gives the last moment itself.
    FExpires = Value >= left / MSecsPerSec ? MillisecondsToDateTime(LastMillisecond())
                                           : MillisecondsToDateTime(now + Value * MSecsPerSec);
}

// ---- TclCookieList ----------------------------------------------------------

TclCookieList::TclCookieList(TPersistent* AOwner)
    : TCollection(TCollection::ItemClass<TclCookieItem>(), AOwner) {}

TclCookieItem* TclCookieList::Add(StringView AName, StringView AValue, StringView ADomain,
                                  StringView APath) {
    TclCookieItem* item = Add();
    item->SetName(AName);
    item->SetValue(AValue);
    String domain = Trim(ADomain);
    // The domain keeps its case here; CookieDomainMatches lower-cases both sides when matching.
    if (domain.empty() || domain[0] != u'.') domain.insert(domain.begin(), u'.');
    item->SetDomain(domain);
    const String path = Trim(APath);
    item->SetPath(path.empty() ? String(u"/") : path);
    return item;
}

TclCookieItem* TclCookieList::Add(StringView AName, StringView AValue, StringView AUrl) {
    TclUrlParser url;
    url.Parse(AUrl);
    // localhost is no domain of its own; its cookies go under ".local",
    // which only localhost matches.
    const String host = SameText(url.GetHost(), u"localhost") ? String(u"local") : url.GetHost();
    return Add(AName, AValue, host, url.GetAbsolutePath());
}

TclCookieItem* TclCookieList::CookieByName(StringView AName, int AStartFrom) const {
    // A negative AStartFrom starts at 0, and a start past the end finds nothing.
    for (int i = std::max(AStartFrom, 0); i < Count(); ++i)
        if (SameText(Items(i)->GetName(), AName)) return Items(i);
    return nullptr;
}

void TclCookieList::Sort() {
    std::vector<TclCookieItem*> items;
    for (int i = 0; i < Count(); ++i)
        items.push_back(Items(i));
    // The longer (more specific) path first among cookies of one name.
    std::stable_sort(items.begin(), items.end(), [](TclCookieItem* a, TclCookieItem* b) {
        const int byName = CompareText(a->GetName(), b->GetName());
        if (byName != 0) return byName < 0;
        // Descending text order puts "/api/x" before "/api", since a longer path with the same
        // prefix compares greater.
        return CompareText(a->GetPath(), b->GetPath()) > 0;
    });
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        items[static_cast<std::size_t>(i)]->SetIndex(i);
}

void TclCookieList::GetResponseCookies(const TStrings& AResponseHeader, StringView ADomain,
                                       StringView APath, int APort) {
    // The list is emptied even when the header holds no cookie.
    Clear();
    // Most answers set no cookie: a header without a line that could start a
    // Set-Cookie field is not copied and parsed at all.
    bool any = false;
    for (int i = 0; i < AResponseHeader.Count() && !any; ++i)
        any = StartsText(u"set-cookie", AResponseHeader[i]);
    if (!any) return;
    TStringList lines;
    lines.Assign(&AResponseHeader);
    TclHeaderFieldList fields;
    fields.Parse(0, lines);
    for (int i = 0; i < fields.GetFieldList().Count(); ++i) {
        const String& name = fields.GetFieldList()[i];
        if (name == u"set-cookie" || name == u"set-cookie2")
            ParseResponseCookie(name, fields.GetFieldValue(i), APort, APath, ADomain);
    }
}

void TclCookieList::SetRequestCookies(TStrings& ARequestHeader) const {
    TclHeaderFieldList fields;
    fields.Parse(0, ARequestHeader);
    // One removal per pass, until no "Cookie" field is left.
    while (fields.GetFieldIndex(u"Cookie") >= 0)
        fields.RemoveField(u"Cookie");
    String text;
    for (int i = 0; i < Count(); ++i) {
        // Items are joined with "; " in list order, which GetCookies sets by sorting.
        if (i > 0) text += u"; ";
        text += GetCookieText(*Items(i));
    }
    fields.AddField(u"Cookie", text);
}

String TclCookieList::GetCookieText(const TclCookieItem& AItem) const {
    return AItem.GetName() + u"=" + AItem.GetValue();
}

void TclCookieList::ParseResponseCookie(StringView AFieldName, StringView AFieldValue, int APort,
                                        StringView APath, StringView ADomain) {
    const String value = Trim(AFieldValue);
    // A blank field value adds no cookie.
    if (value.empty()) return;

    // The first pair is the cookie; every later ";" piece is one attribute,
    // known by its exact name. Later attributes of one name win.
    const std::vector<String> pieces = SplitString(value, u';');
    const TPair cookie = SplitPair(pieces[0]);
    // A first piece with neither name nor value, such as "=", is no cookie.
    if (cookie.Name.empty() && cookie.Value.empty()) return;
    String domain, path, comment, commentUrl, port, expires;
    // -1 means no Max-Age, the same as the item's default, so SetMaxAge below changes nothing when
    // none was given.
    std::int64_t maxAge = -1;
    std::int32_t version = 0;
    bool secure = false, discard = false, bareExpires = false, barePort = false;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const TPair a = SplitPair(pieces[i]);
        const String name = LowerCase(a.Name);
        if (name == u"expires") {
            expires = a.Value;
            bareExpires = !a.HasValue;
        } else if (name == u"max-age") {
            std::int64_t seconds = 0;
            // An unreadable Max-Age is ignored and keeps any earlier one; "max-age=abc" alone
            // leaves -1.
            if (ReadClampedNumber(a.Value, seconds)) maxAge = seconds;
        } else if (name == u"domain") {
            domain = a.Value;
        } else if (name == u"path") {
            path = a.Value;
        } else if (name == u"comment") {
            comment = a.Value;
        } else if (name == u"commenturl") {
            commentUrl = a.Value;
        } else if (name == u"port") {
            port = a.Value;
            barePort = !a.HasValue;
        } else if (name == u"version") {
            // A version that is not a number becomes 0.
            version = StrToIntDef(a.Value, 0);
        } else if (name == u"secure") {
            secure = true;
        } else if (name == u"discard") {
            discard = true;
        }
    }

    // A server may widen a cookie only to a domain it belongs to itself, and
    // never to a bare top-level name such as "test".
    if (!Trim(domain).empty()) {
        const String dotted = DottedDomain(domain);
        if (!CookieDomainMatches(dotted, ADomain)) return;
        // Example: from host "a.test", Domain=test passes the match above but names a single
        // label, so it is refused; Domain=a.test is kept.
        if (dotted.find(u'.', 1) == String::npos && dotted != DottedDomain(ADomain)) return;
    } else {
        // Without a Domain attribute the cookie belongs to the sending host.
        domain = ADomain;
    }

    TclCookieItem* item = Add();
    item->SetName(cookie.Name);
    item->SetValue(cookie.Value);
    TDateTime expiry = 0;
    // A bare "expires" or an unreadable date leaves the expiry at -1, a session cookie unless
    // Max-Age fills it on the next line.
    if (!bareExpires && TryParseCookieDate(expires, expiry)) item->SetExpires(expiry);
    item->SetMaxAge(maxAge);
    item->SetComment(comment);
    item->SetCommentURL(commentUrl);
    item->SetVersion(version);
    // A bare Port attribute limits the cookie to the port it came from.
    item->SetPort(barePort ? IntToStr(APort) : port);
    item->SetSecure(secure);
    item->SetDiscard(discard);
    // The whole trimmed field value is kept, attributes included.
    item->SetCookieData(value);
    // Set-Cookie2 fields give RFC 2965 cookies; Set-Cookie fields give RFC 2109 cookies with
    // Version=1 and Netscape cookies otherwise.
    if (SameText(AFieldName, u"set-cookie2"))
        item->SetFormat(cfRFC2965);
    else
        item->SetFormat(version == 1 ? cfRFC2109 : cfNetscape);
    domain = Trim(domain);
    if (domain.empty() || domain[0] != u'.') domain.insert(domain.begin(), u'.');
    item->SetDomain(domain);
    // A missing Path falls back to the request path, and then to "/" when that is blank too.
    if (Trim(path).empty()) path = APath;
    path = Trim(path);
    item->SetPath(path.empty() ? String(u"/") : path);
}

void TclCookieList::Save(TStream& AStream) const {
    TWriter writer(AStream);
    // The fields below must keep the exact order in which Load reads them.
    writer.WriteInteger(Count());
    for (int i = 0; i < Count(); ++i) {
        const TclCookieItem& item = *Items(i);
        writer.WriteInteger(item.GetFormat());
        writer.WriteString(item.GetName());
        writer.WriteString(item.GetValue());
        writer.WriteDate(item.GetExpires());
        writer.WriteString(item.GetDomain());
        writer.WriteString(item.GetPath());
        writer.WriteBoolean(item.GetSecure());
        writer.WriteString(item.GetComment());
        writer.WriteInteger(item.GetMaxAge());
        writer.WriteInteger(item.GetVersion());
        writer.WriteString(item.GetCommentURL());
        writer.WriteBoolean(item.GetDiscard());
        writer.WriteString(item.GetPort());
        writer.WriteString(item.GetCookieData());
    }
}

void TclCookieList::Load(TStream& AStream) {
    TReader reader(AStream);
    const std::int32_t count = reader.ReadInteger();
    // A negative count is refused before any item is read.
    if (count < 0) throw EReadError(u"Invalid cookie count");
    // Read into a list of its own, so that a damaged stream leaves this one
    // as it was.
    TclCookieList loaded;
    for (std::int32_t i = 0; i < count; ++i) {
        TclCookieItem& item = *loaded.Add();
        const std::int32_t format = reader.ReadInteger();
        // The format is checked against the enum's range before the cast.
        if (format < cfNetscape || format > cfRFC2965) throw EReadError(u"Invalid cookie format");
        item.SetFormat(static_cast<TclCookieFormat>(format));
        item.SetName(reader.ReadString());
        item.SetValue(reader.ReadString());
        item.SetExpires(reader.ReadDate());
        item.SetDomain(reader.ReadString());
        item.SetPath(reader.ReadString());
        item.SetSecure(reader.ReadBoolean());
        item.SetComment(reader.ReadString());
        // Stored as it was: the expiry read above is already the one it set.
        const std::int64_t maxAge = reader.ReadInt64();
        const TDateTime expires = item.GetExpires();
        // SetMaxAge would fill an expiry of -1 from the current time; restoring the saved value
        // right after keeps it as stored.
        item.SetMaxAge(maxAge);
        item.SetExpires(expires);
        item.SetVersion(reader.ReadInteger());
        item.SetCommentURL(reader.ReadString());
        item.SetDiscard(reader.ReadBoolean());
        item.SetPort(reader.ReadString());
        item.SetCookieData(reader.ReadString());
    }
    Assign(&loaded);
}

// ---- TclCookieManager -------------------------------------------------------

TclCookieManager::TclCookieManager(TComponent* AOwner)
    : TComponent(AOwner), FCookies(std::make_unique<TclCookieList>(this)) {}

TclCookieManager::~TclCookieManager() = default;

void TclCookieManager::DeleteExpired() {
    // Every request passes here: an empty store need not ask for the local
    // time, which costs a look at the time zone each time.
    if (FCookies->Count() == 0) return;
    const TDateTime now = Now();
    // Walking from the end keeps the indices of the cookies not yet visited valid when one is
    // deleted.
    for (int i = FCookies->Count() - 1; i >= 0; --i)
        if (FCookies->Items(i)->IsExpired(now)) FCookies->Delete(i);
}

void TclCookieManager::AddCookies(const TclCookieList& ACookies) {
    // The lock covers the whole merge, so no GetCookies call sees a half-merged store.
    TCriticalSectionGuard lock(FAccessor);
    DeleteExpired();
    for (int i = 0; i < ACookies.Count(); ++i) {
        TclCookieItem* received = ACookies.Items(i);
        TclCookieItem* stored = nullptr;
        for (int j = 0; j < FCookies->Count() && !stored; ++j) {
            TclCookieItem* candidate = FCookies->Items(j);
            // A stored cookie is the same one when name, domain and path agree, in any case.
            if (SameText(candidate->GetName(), received->GetName()) &&
                SameText(candidate->GetDomain(), received->GetDomain()) &&
                SameText(candidate->GetPath(), received->GetPath()))
                stored = candidate;
        }
        // Each handler may clear Allow to veto the change; without a handler the change is made.
        bool allow = true;
        if (!stored) {
            DoAddCookie(received, allow);
            if (allow) FCookies->Add()->Assign(received);
        } else if (received->IsExpired()) {
            DoDeleteCookie(stored, allow);
            if (allow) delete stored;
        } else {
            DoUpdateCookie(stored, received, allow);
            if (allow) stored->Assign(received);
        }
    }
}

void TclCookieManager::GetCookies(TclCookieList& ACookies, StringView ADomain, StringView APath,
                                  int APort, bool ASecure) {
    TCriticalSectionGuard lock(FAccessor);
    DeleteExpired();
    ACookies.Clear();
    for (int i = 0; i < FCookies->Count(); ++i) {
        TclCookieItem* cookie = FCookies->Items(i);
        // Domain, path, port and the secure flag decide first; the accept handler sees that result
        // and may set Allow either way.
        bool allow = CookieDomainMatches(cookie->GetDomain(), ADomain) &&
                     CookiePathMatches(cookie->GetPath(), APath) &&
                     PortMatches(cookie->GetPort(), APort) && (!cookie->GetSecure() || ASecure);
        DoAcceptCookie(cookie, ADomain, APath, APort, ASecure, allow);
        if (allow) ACookies.Add()->Assign(cookie);
    }
    // Sorted by name, then the more specific path first, ready to be written into a request.
    ACookies.Sort();
}

void TclCookieManager::Clear() {
    TCriticalSectionGuard lock(FAccessor);
    FCookies->Clear();
}

void TclCookieManager::ClearExpired() {
    TCriticalSectionGuard lock(FAccessor);
    DeleteExpired();
}

void TclCookieManager::ClearNonPersistent() {
    TCriticalSectionGuard lock(FAccessor);
    // Backwards for the same reason as DeleteExpired; only cookies with an expiry survive.
    for (int i = FCookies->Count() - 1; i >= 0; --i)
        if (!FCookies->Items(i)->IsPersistent()) FCookies->Delete(i);
}

void TclCookieManager::DoAddCookie(TclCookieItem* ACookie, bool& Allow) {
    if (OnAddCookie) OnAddCookie(this, ACookie, Allow);
}

void TclCookieManager::DoDeleteCookie(TclCookieItem* ACookie, bool& Allow) {
    if (OnDeleteCookie) OnDeleteCookie(this, ACookie, Allow);
}

void TclCookieManager::DoUpdateCookie(TclCookieItem* AOldCookie, TclCookieItem* ANewCookie,
                                      bool& Allow) {
    if (OnUpdateCookie) OnUpdateCookie(this, AOldCookie, ANewCookie, Allow);
}

void TclCookieManager::DoAcceptCookie(TclCookieItem* ACookie, StringView ADomain, StringView APath,
                                      int APort, bool ASecure, bool& Allow) {
    if (OnAcceptCookie) OnAcceptCookie(this, ACookie, ADomain, APath, APort, ASecure, Allow);
}
