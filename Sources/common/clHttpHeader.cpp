/*
 * Converts HTTP header lines to and from the String members of entity, request and response header
 * objects. Each class has a table that pairs field names with pointers to its members. Generic
 * helpers clear, copy and fill those members in one pass over a TclHeaderFieldList, and the write
 * path walks the same tables, so output order follows them. ParseHeader clears, parses, then keeps
 * any field whose name was never registered as an extra line. The derived classes parse the entity
 * fields before their own and write their own before the entity fields. OnChanged goes out through
 * Update only while FUpdateCount is zero.
 */
#include "clHttpHeader.h"

#include "clHeaderFieldList.h"

namespace {

// One table row: a field name and the member that holds its value. The parse, clear and copy
// helpers skip a row with a null Member, and the write path uses that row to place the
// Content-Type line.
template <class T> struct TclFieldRow {
    StringView Name;   // a view, so its length is known without a count per comparison
    String T::*Member; // null: the place of "Content-Type" and its items
};

// An array alias, so the helpers deduce N from the table passed and can size taken to match.
template <class T, std::size_t N> using TclFieldTable = TclFieldRow<T>[N];

// Each row takes the value of the first field of its name, or nothing. One
// pass over the fields, each matched against the rows, rather than a search
// through the fields for every row.
template <class T, std::size_t N>
void ParseRows(T& AHeader, const TclFieldTable<T, N>& ARows, const TclHeaderFieldList& AList) {
    // taken[r] marks a filled row, so a repeated field keeps its first value: for "Date: A" then
    // "Date: B", FDate ends as "A".
    bool taken[N] = {};
    for (const auto& row : ARows)
        if (row.Member) (AHeader.*row.Member).clear();
    const TStrings& names = AList.GetFieldList();
    for (int i = 0; i < names.Count(); ++i) {
        const String name = names[i];
        for (std::size_t r = 0; r < N; ++r) {
            // SameText ignores case, so "content-length" still fills the Content-Length row.
            if (taken[r] || !ARows[r].Member || !SameText(name, ARows[r].Name)) continue;
            AHeader.*ARows[r].Member = AList.GetFieldValue(i);
            taken[r] = true;
            // A field fills at most one row.
            break;
        }
    }
}

template <class T, std::size_t N> void ClearRows(T& AHeader, const TclFieldTable<T, N>& ARows) {
    for (const auto& row : ARows)
        if (row.Member) (AHeader.*row.Member).clear();
}

template <class T, std::size_t N>
void CopyRows(T& ADest, const T& ASource, const TclFieldTable<T, N>& ARows) {
    for (const auto& row : ARows)
        if (row.Member) ADest.*row.Member = ASource.*row.Member;
}

// A value that holds blanks or a delimiter must be quoted to read back as
// one item.
bool NeedsQuotes(StringView AValue) {
    // A value holding a double quote anywhere goes out as it is, never wrapped in added quotes.
    if (AValue.find(u'"') != String::npos) return false;
    for (char16_t c : AValue)
        if (TclHeaderFieldList::IsWhiteSpaceChar(c) || TclHeaderFieldList::IsItemDelimiter(c))
            return true;
    return false;
}

// AField is the index of the line the item is appended to.
void AddItem(TclHeaderFieldList& AList, int AField, StringView AName, StringView AValue) {
    if (NeedsQuotes(AValue))
        AList.AddQuotedFieldItem(AField, AName, AValue);
    else
        AList.AddFieldItem(AField, AName, AValue);
}

} // namespace

// The field tables, in the order AssignHeader writes the fields.
struct TclEntityHeaderFields {
    using H = TclHttpEntityHeader;
    // Content-Type sits between Content-Version and Date, so its line is written there;
    // ParseContentType reads it, not ParseRows.
    static constexpr TclFieldRow<H> Rows[] = {
        {u"Content-Encoding", &H::FContentEncoding},
        {u"Content-Language", &H::FContentLanguage},
        {u"Content-Length", &H::FContentLength},
        {u"Content-Version", &H::FContentVersion},
        {u"Content-Type", nullptr},
        {u"Date", &H::FDate},
        {u"Expires", &H::FExpires},
        {u"Last-Modified", &H::FLastModified},
        {u"Transfer-Encoding", &H::FTransferEncoding},
        {u"Cache-Control", &H::FCacheControl},
        {u"Connection", &H::FConnection},
        {u"Proxy-Connection", &H::FProxyConnection},
    };
};

struct TclRequestHeaderFields {
    using H = TclHttpRequestHeader;
    static constexpr TclFieldRow<H> Rows[] = {
        {u"Accept", &H::FAccept},
        {u"Accept-Charset", &H::FAcceptCharSet},
        {u"Accept-Encoding", &H::FAcceptEncoding},
        {u"Accept-Language", &H::FAcceptLanguage},
        {u"Range", &H::FRange},
        {u"Referer", &H::FReferer},
        {u"Host", &H::FHost},
        {u"User-Agent", &H::FUserAgent},
        {u"Authorization", &H::FAuthorization},
        {u"Proxy-Authorization", &H::FProxyAuthorization},
    };
};

struct TclResponseHeaderFields {
    using H = TclHttpResponseHeader;
    static constexpr TclFieldRow<H> Rows[] = {
        {u"Allow", &H::FAllow},
        {u"Accept-Ranges", &H::FAcceptRanges},
        {u"Age", &H::FAge},
        {u"Content-Range", &H::FContentRange},
        {u"Content-Disposition", &H::FContentDisposition},
        {u"ETag", &H::FETag},
        {u"Location", &H::FLocation},
        {u"Retry-After", &H::FRetryAfter},
        {u"Server", &H::FServer},
    };
    // These two are not rows: a response may repeat either, and InternalParseHeader gathers every
    // occurrence into a list.
    static constexpr StringView kAuthenticate = u"WWW-Authenticate";
    static constexpr StringView kProxyAuthenticate = u"Proxy-Authenticate";
};

// --- TclHttpEntityHeader ----------------------------------------------------

TclHttpEntityHeader::TclHttpEntityHeader()
    : FExtraFields(CreateList()), FKnownFields(std::make_unique<TStringList>()) {
    // Sorted: every field of every parsed header is looked up here.
    FKnownFields->SetSorted(true);
    // Names registered here and in the derived constructors count as known, so ParseHeader never
    // copies them into FExtraFields.
    for (const auto& row : TclEntityHeaderFields::Rows)
        RegisterField(row.Name);
    // In a constructor this reaches only this class's Clear anyway; it empties the members and
    // extras before first use.
    TclHttpEntityHeader::Clear();
}

TclHttpEntityHeader::~TclHttpEntityHeader() = default;

std::unique_ptr<TStringList> TclHttpEntityHeader::CreateList() {
    auto list = std::make_unique<TStringList>();
    // Any change to a list made here, the extras or an authenticate list, passes through Update
    // and so raises OnChanged unless an update is in progress.
    list->OnChange = [this](TPersistent*) { Update(); };
    return list;
}

void TclHttpEntityHeader::RegisterField(StringView AName) {
    // A name already known is not added twice.
    if (!IsKnownField(AName)) FKnownFields->Add(AName);
}

void TclHttpEntityHeader::SetField(String& AField, StringView AValue) {
    // Writing an unchanged value raises no OnChanged.
    if (AField == AValue) return;
    AField = AValue;
    Update();
}

void TclHttpEntityHeader::EndUpdate() {
    // The count never drops below zero, so an unmatched EndUpdate still calls Update, which fires
    // OnChanged once the count is zero.
    if (FUpdateCount > 0) --FUpdateCount;
    Update();
}

void TclHttpEntityHeader::Update() {
    if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

void TclHttpEntityHeader::Clear() {
    Updating([&] {
        ClearRows(*this, TclEntityHeaderFields::Rows);
        FContentType.clear();
        FBoundary.clear();
        FCharSet.clear();
        FExtraFields->Clear();
    });
}

void TclHttpEntityHeader::Assign(const TPersistent* Source) {
    const auto* source = dynamic_cast<const TclHttpEntityHeader*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning a header to itself changes nothing.
    if (source == this) return;
    Updating([&] {
        CopyRows(*this, *source, TclEntityHeaderFields::Rows);
        FContentType = source->FContentType;
        FBoundary = source->FBoundary;
        FCharSet = source->FCharSet;
        FExtraFields->Assign(source->FExtraFields.get());
    });
}

void TclHttpEntityHeader::ParseHeader(const TStrings& AHeader) {
    Updating([&] {
        // Clearing first means a field missing from AHeader ends empty instead of keeping an
        // earlier value.
        Clear();
        // The list is only read here (InternalParseHeader takes it const), so
        // it parses the caller's lines where they are instead of a copy.
        TclHeaderFieldList list;
        list.Parse(0, const_cast<TStrings&>(AHeader));
        InternalParseHeader(list);
        // A repeated known name is not kept as an extra either, so only the first of two Date
        // lines survives. Unknown fields keep every occurrence, rebuilt as "Name: Value".
        const TStrings& names = list.GetFieldList();
        for (int i = 0; i < names.Count(); ++i)
            if (!IsKnownField(names[i]))
                FExtraFields->Add(list.GetFieldName(i) + u": " + list.GetFieldValue(i));
    });
}

// The fields are added to the lines AHeader already holds, in table order, with the extras last.
void TclHttpEntityHeader::AssignHeader(TStrings& AHeader) const {
    TclHeaderFieldList list;
    list.Parse(0, AHeader);
    InternalAssignHeader(list);
}

void TclHttpEntityHeader::InternalParseHeader(const TclHeaderFieldList& AList) {
    ParseRows(*this, TclEntityHeaderFields::Rows, AList);
    ParseContentType(AList);
}

void TclHttpEntityHeader::InternalAssignHeader(TclHeaderFieldList& AList) const {
    // Rows go out in table order; the null row puts Content-Type in its place.
    for (const auto& row : TclEntityHeaderFields::Rows) {
        if (row.Member)
            AList.AddField(row.Name, this->*row.Member);
        else
            AssignContentType(AList);
    }
    // Unregistered fields kept from parsing go after every known one.
    AList.AddFields(*FExtraFields);
}

void TclHttpEntityHeader::ParseContentType(const TclHeaderFieldList& AList) {
    const String value = AList.GetFieldValue(u"Content-Type");
    // The item with an empty name becomes the content type; boundary and charset are read as named
    // items of the same value.
    FContentType = AList.GetFieldValueItem(value, u"");
    FBoundary = AList.GetFieldValueItem(value, u"boundary");
    FCharSet = AList.GetFieldValueItem(value, u"charset");
}

void TclHttpEntityHeader::AssignContentType(TclHeaderFieldList& AList) const {
    // With no content type, boundary and charset are not written either.
    if (FContentType.empty()) return;
    AList.AddField(u"Content-Type", FContentType);
    // The items go on the line just written, even when the lines already
    // held a Content-Type of their own.
    const int field = AList.GetFieldList().Count() - 1;
    // For example, boundary "a b" holds a blank and goes quoted, while charset "utf-8" goes as it
    // is.
    AddItem(AList, field, u"boundary", FBoundary);
    AddItem(AList, field, u"charset", FCharSet);
}

// --- TclHttpRequestHeader ---------------------------------------------------

TclHttpRequestHeader::TclHttpRequestHeader() {
    for (const auto& row : TclRequestHeaderFields::Rows)
        RegisterField(row.Name);
    TclHttpRequestHeader::Clear();
}

TclHttpRequestHeader::~TclHttpRequestHeader() = default;

void TclHttpRequestHeader::Clear() {
    Updating([&] {
        TclHttpEntityHeader::Clear();
        ClearRows(*this, TclRequestHeaderFields::Rows);
        FAccept = u"*/*";
    });
}

void TclHttpRequestHeader::Assign(const TPersistent* Source) {
    Updating([&] {
        TclHttpEntityHeader::Assign(Source);
        // Request rows are copied only from another request header; an entity-header source leaves
        // them as they were.
        if (const auto* source = dynamic_cast<const TclHttpRequestHeader*>(Source))
            CopyRows(*this, *source, TclRequestHeaderFields::Rows);
    });
}

void TclHttpRequestHeader::InternalParseHeader(const TclHeaderFieldList& AList) {
    TclHttpEntityHeader::InternalParseHeader(AList);
    // Entity rows are filled first, then the request rows, from the same list.
    ParseRows(*this, TclRequestHeaderFields::Rows, AList);
}

void TclHttpRequestHeader::InternalAssignHeader(TclHeaderFieldList& AList) const {
    // Request fields are written before the entity ones.
    for (const auto& row : TclRequestHeaderFields::Rows)
        AList.AddField(row.Name, this->*row.Member);
    TclHttpEntityHeader::InternalAssignHeader(AList);
}

// --- TclHttpResponseHeader --------------------------------------------------

TclHttpResponseHeader::TclHttpResponseHeader()
    : FAuthenticate(CreateList()), FProxyAuthenticate(CreateList()) {
    for (const auto& row : TclResponseHeaderFields::Rows)
        RegisterField(row.Name);
    RegisterField(TclResponseHeaderFields::kAuthenticate);
    RegisterField(TclResponseHeaderFields::kProxyAuthenticate);
    TclHttpResponseHeader::Clear();
}

TclHttpResponseHeader::~TclHttpResponseHeader() = default;

void TclHttpResponseHeader::Clear() {
    Updating([&] {
        TclHttpEntityHeader::Clear();
        ClearRows(*this, TclResponseHeaderFields::Rows);
        FAuthenticate->Clear();
        FProxyAuthenticate->Clear();
    });
}

void TclHttpResponseHeader::Assign(const TPersistent* Source) {
    Updating([&] {
        TclHttpEntityHeader::Assign(Source);
        const auto* source = dynamic_cast<const TclHttpResponseHeader*>(Source);
        // Only another response header supplies the response rows and challenge lists;
        // self-assignment stops here too.
        if (!source || source == this) return;
        CopyRows(*this, *source, TclResponseHeaderFields::Rows);
        FAuthenticate->Assign(source->FAuthenticate.get());
        FProxyAuthenticate->Assign(source->FProxyAuthenticate.get());
    });
}

void TclHttpResponseHeader::InternalParseHeader(const TclHeaderFieldList& AList) {
    TclHttpEntityHeader::InternalParseHeader(AList);
    ParseRows(*this, TclResponseHeaderFields::Rows, AList);
    const TStrings& names = AList.GetFieldList();
    // Unlike the rows, every WWW-Authenticate and Proxy-Authenticate line is appended, one list
    // item each, so each offered scheme stays.
    for (int i = 0; i < names.Count(); ++i) {
        if (SameText(names[i], TclResponseHeaderFields::kAuthenticate))
            FAuthenticate->Add(AList.GetFieldValue(i));
        else if (SameText(names[i], TclResponseHeaderFields::kProxyAuthenticate))
            FProxyAuthenticate->Add(AList.GetFieldValue(i));
    }
}

void TclHttpResponseHeader::InternalAssignHeader(TclHeaderFieldList& AList) const {
    for (const auto& row : TclResponseHeaderFields::Rows)
        AList.AddField(row.Name, this->*row.Member);
    // Each challenge list item becomes a line of its own.
    for (int i = 0; i < FAuthenticate->Count(); ++i)
        AList.AddField(TclResponseHeaderFields::kAuthenticate, (*FAuthenticate)[i]);
    for (int i = 0; i < FProxyAuthenticate->Count(); ++i)
        AList.AddField(TclResponseHeaderFields::kProxyAuthenticate, (*FProxyAuthenticate)[i]);
    // Entity fields, Content-Type and extras come after the response fields.
    TclHttpEntityHeader::InternalAssignHeader(AList);
}
