/*
 * Holds an HTTP request as an ordered list of body items plus a request header, writes them out as
 * header lines and a body stream, and loads items back from a body. Every change ends in Update,
 * which forgets the cached header lines, the cached body text and the item sizes; ItemsChanged
 * also picks the content type from the item classes. Before a body is measured or streamed,
 * SettleBoundary fixes the multipart boundary, and PartSeparator and BodyTrailer then frame each
 * item's data. Loading reads the body's first line to choose between a multipart reader with part
 * callbacks and plain or url-encoded text. FIsParse, set through Parsing, keeps Update from
 * clearing a boundary while these steps run.
 */
#include "clHttpRequest.h"

#include "clHeaderFieldList.h"
#include "clMultipartReader.h"
#include "clPercentEncoder.h"
#include "clStreams.h"
#include "clTranslator.h"

#include "RtlConvert.h"
#include "RtlFileStream.h"

#include <algorithm>

namespace {

// Only this many leading bytes are searched for the body's first line; with no CR LF among them,
// all of them are taken as that line.
constexpr std::int64_t kFirstLineLimit = 250;
const String kMultipartFormData = u"multipart/form-data";
const String kUrlEncoded = u"application/x-www-form-urlencoded";

// Separators and the trailer go into the body as streams of this form, each owning its bytes.
std::unique_ptr<TStream> AsciiStream(StringView AText) {
    const std::string bytes = StringToAscii(AText);
    return std::make_unique<TBytesStream>(TBytes(bytes.begin(), bytes.end()));
}

// Covers control bytes and space, so trimming the boundary line also strips its CR LF.
bool IsBlank(std::uint8_t c) {
    return c <= 0x20;
}

} // namespace

// The earlier flag is restored rather than cleared, so a nested call leaves the outer flag set
// until the outer body ends. GetHeaderSource calls SettleBoundary, which is such a nested call.
template <class Body> void TclHttpRequest::Parsing(Body&& ABody) {
    const bool wasParse = FIsParse;
    FIsParse = true;
    try {
        ABody();
    } catch (...) {
        FIsParse = wasParse;
        throw;
    }
    FIsParse = wasParse;
}

TclHttpRequest::TclHttpRequest(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TclHttpRequestItemList>(this)),
      FHeader(std::make_unique<TclHttpRequestHeader>()),
      FRequestSource(std::make_unique<TStringList>()),
      FHeaderSource(std::make_unique<TStringList>()), FClock([] { return Now(); }) {
    // Any header edit runs Update, which drops the cached lines that were built from the header.
    FHeader->OnChanged = [this](TPersistent*) { Update(); };
}

TclHttpRequest::~TclHttpRequest() {
    // Items and header must not report into a request that is going away.
    Destroying();
    // Destroying puts the component in the destroying state, so IsIdle fails and Update does
    // nothing from here on.
    FHeader->OnChanged = nullptr;
}

// Update does its work only outside loading, design mode and destruction.
bool TclHttpRequest::IsIdle() const {
    const TComponentState state = ComponentState();
    return !state.Contains(csLoading) && !state.Contains(csDesigning) &&
           !state.Contains(csDestroying);
}

void TclHttpRequest::EndUpdate() {
    // The count never goes below zero. Update runs on each call but returns early while the count
    // is still above zero, so only the outermost EndUpdate takes effect.
    if (FUpdateCount > 0) --FUpdateCount;
    Update();
}

void TclHttpRequest::Update() {
    // FInUpdate makes the nested Update, fired by the header's change notification, return at
    // once.
    if (FUpdateCount > 0 || !IsIdle() || FInUpdate) return;
    // Emptying the boundary reports back through the header; one pass is enough.
    FInUpdate = true;
    // Outside parsing, every change forgets the boundary so that SettleBoundary makes a new one.
    // During parsing, a boundary read from a body is kept.
    if (!FIsParse) FHeader->SetBoundary(u"");
    FInUpdate = false;
    FHeaderSource->Clear();
    FRequestSource->Clear();
    for (int i = 0; i < FItems->Count(); ++i)
        FItems->Items(i)->ResetSize();
    if (OnChanged) OnChanged(this);
}

// --- items ------------------------------------------------------------------

String TclHttpRequest::ContentTypeFromItems() const {
    // A submit-file item anywhere makes the request multipart. Url-encoded is chosen only for a
    // non-empty list made entirely of form fields. A form field plus a text item, or an empty
    // list, gives an empty type.
    bool allFields = FItems->Count() > 0;
    for (int i = 0; i < FItems->Count(); ++i) {
        const TclHttpRequestItem* item = FItems->Items(i);
        if (dynamic_cast<const TclSubmitFileRequestItem*>(item)) return kMultipartFormData;
        if (!dynamic_cast<const TclFormFieldRequestItem*>(item)) allFields = false;
    }
    return allFields ? kUrlEncoded : String();
}

void TclHttpRequest::ItemsChanged() {
    BeginUpdate();
    // During parsing or component loading the loaded header's type is kept; SetRequestStream sets
    // the type itself once loading ends.
    if (!FIsParse && !ComponentState().Contains(csLoading))
        FHeader->SetContentType(ContentTypeFromItems());
    EndUpdate();
}

TclFormFieldRequestItem* TclHttpRequest::AddFormField(StringView AFieldName,
                                                      StringView AFieldValue) {
    auto* item = FItems->Add<TclFormFieldRequestItem>();
    item->SetFieldName(AFieldName);
    item->SetFieldValue(AFieldValue);
    return item;
}

TclFormFieldRequestItem* TclHttpRequest::AddFormFieldIfNeed(StringView AFieldName,
                                                            StringView AFieldValue) {
    // An empty value adds no item, so the caller gets null.
    if (AFieldValue.empty()) return nullptr;
    return AddFormField(AFieldName, AFieldValue);
}

TclSubmitFileRequestItem* TclHttpRequest::AddSubmitFile(StringView AFieldName,
                                                        StringView AFileName) {
    auto* item = FItems->Add<TclSubmitFileRequestItem>();
    item->SetFieldName(AFieldName);
    item->SetFileName(AFileName);
    return item;
}

TclTextRequestItem* TclHttpRequest::AddTextData(StringView ATextData) {
    auto* item = FItems->Add<TclTextRequestItem>();
    item->SetTextData(ATextData);
    return item;
}

TclBinaryRequestItem* TclHttpRequest::AddBinaryData() {
    return FItems->Add<TclBinaryRequestItem>();
}

TclFormFieldRequestItem* TclHttpRequest::FormFields(StringView AFieldName) const {
    return FItems->FormFieldByName(AFieldName);
}

void TclHttpRequest::Clear() {
    BeginUpdate();
    FItems->Clear();
    FHeader->Clear();
    EndUpdate();
}

void TclHttpRequest::BuildJSONRequest(StringView AJson) {
    BeginUpdate();
    const String charSet = FHeader->GetCharSet();
    Clear();
    FHeader->SetCharSet(charSet);
    AddTextData(AJson);
    // ContentTypeFromItems gives an empty type for a lone text item, so the JSON type is set
    // explicitly.
    FHeader->SetContentType(u"application/json");
    FHeader->SetCharSet(u"utf-8");
    EndUpdate();
}

void TclHttpRequest::Assign(const TPersistent* Source) {
    const auto* source = dynamic_cast<const TclHttpRequest*>(Source);
    if (!source) {
        TComponent::Assign(Source);
        return;
    }
    // Returning here matters, because Clear would otherwise empty the very list it is about to
    // copy.
    if (source == this) return;
    BeginUpdate();
    Clear();
    for (int i = 0; i < source->FItems->Count(); ++i)
        source->FItems->Items(i)->CloneTo(*FItems);
    FHeader->Assign(source->FHeader.get());
    // Only the batch size is copied besides items and header; the clock and the event handlers
    // stay as they are.
    FBatchSize = source->FBatchSize;
    EndUpdate();
}

bool TclHttpRequest::IsMultiPartContent() const {
    // A substring match in any case, so "Multipart/Mixed" also counts as multipart.
    return LowerCase(FHeader->GetContentType()).find(u"multipart/") != String::npos;
}

bool TclHttpRequest::IsFormFieldRequest() const {
    return SameText(FHeader->GetContentType(), kUrlEncoded);
}

// --- building ---------------------------------------------------------------

String TclHttpRequest::CreateBoundary() const {
    int year, month, day, hour, minute, second, millisecond;
    // The year is not used. Each field is written as at least two hex digits, and a millisecond of
    // 256 or more needs three. For example, 3 March 14:05:09.500 gives "03030E05091F4", cut to
    // "03030E05091F" behind 27 dashes.
    DecodeDateTime(FClock(), year, month, day, hour, minute, second, millisecond);
    const String stamp = IntToHex(month, 2) + IntToHex(day, 2) + IntToHex(hour, 2) +
                         IntToHex(minute, 2) + IntToHex(second, 2) + IntToHex(millisecond, 2);
    return String(27, u'-') + stamp.substr(0, 12);
}

// Runs with FIsParse set, so the header's change notification keeps the
// boundary: it must stay the same from the header lines to the body.
void TclHttpRequest::SettleBoundary() {
    // The boundary is dropped for non-multipart content and made only when none is set, so a
    // boundary loaded from a body is reused.
    Parsing([&] {
        if (!IsMultiPartContent())
            FHeader->SetBoundary(u"");
        else if (FHeader->GetBoundary().empty())
            FHeader->SetBoundary(CreateBoundary());
    });
}

String TclHttpRequest::PartSeparator(int AIndex) const {
    // Multipart parts after the first start with CR LF, which closes the previous part's data.
    // Url-encoded items are joined by "&", and any other content type concatenates the items.
    if (IsMultiPartContent())
        return (AIndex > 0 ? u"\r\n--" : u"--") + FHeader->GetBoundary() + u"\r\n";
    if (IsFormFieldRequest()) return AIndex > 0 ? u"&" : u"";
    return {};
}

String TclHttpRequest::BodyTrailer() const {
    if (!IsMultiPartContent()) return {};
    return u"\r\n--" + FHeader->GetBoundary() + u"--\r\n";
}

// The size is summed from the same separators and item data that the body
// stream is made of, so the two cannot disagree. A request without items has
// an empty body whatever its content type.
std::int64_t TclHttpRequest::GetTotalSize() {
    // With a 39-character boundary and items of 10 and 20 bytes: the separators are 43 and 45, the
    // trailer is 47, and the total is 165. The boundary is settled first so these lengths match
    // the stream.
    SettleBoundary();
    const int count = FItems->Count();
    if (count == 0) return 0;
    std::int64_t size = static_cast<std::int64_t>(BodyTrailer().size());
    for (int i = 0; i < count; ++i)
        size += static_cast<std::int64_t>(PartSeparator(i).size()) + FItems->Items(i)->GetSize();
    return size;
}

std::unique_ptr<TStream> TclHttpRequest::GetRequestStream() {
    SettleBoundary();
    auto body = std::make_unique<TclMultiStream>();
    const int count = FItems->Count();
    // No trailer either, which matches GetTotalSize returning 0.
    if (count == 0) return body;
    for (int i = 0; i < count; ++i) {
        body->AddStream(AsciiStream(PartSeparator(i)));
        body->AddStream(FItems->Items(i)->GetData());
    }
    body->AddStream(AsciiStream(BodyTrailer()));
    return body;
}

const TStrings& TclHttpRequest::GetHeaderSource() {
    // Built once, then served from the cache until Update clears it.
    if (FHeaderSource->Count() == 0) {
        // The Content-Length change fires Update. Parsing keeps the boundary through it, and the
        // cache is filled afterwards, so clearing it does no harm. A size of 0 gives an empty
        // value.
        Parsing([&] {
            SettleBoundary();
            const std::int64_t size = GetTotalSize();
            FHeader->SetContentLength(size == 0 ? String() : IntToStr(size));
        });
        TStringList lines;
        FHeader->AssignHeader(lines);
        FHeaderSource->Assign(&lines);
    }
    return *FHeaderSource;
}

void TclHttpRequest::SetHeaderSource(const TStrings& AValue) {
    // Parsing keeps a boundary from the parsed lines through the Update that the header change
    // fires.
    Parsing([&] { FHeader->ParseHeader(AValue); });
}

const TStrings& TclHttpRequest::GetRequestSource() {
    if (FRequestSource->Count() == 0) {
        // The whole body is built and decoded with the header's charset; the lines are cached like
        // the header lines.
        const TBytes bytes = GetRequestStream()->ReadAll();
        const String text =
            TclTranslator::GetString(bytes.data(), bytes.size(), FHeader->GetCharSet());
        FRequestSource->SetText(text);
    }
    return *FRequestSource;
}

void TclHttpRequest::SetRequestSource(const TStrings& AValue) {
    // The lines are encoded with the header's charset and loaded exactly as a body stream would
    // be.
    TBytesStream body(TclTranslator::GetBytes(AValue.GetText(), FHeader->GetCharSet()));
    SetRequestStream(&body);
}

// --- loading ------------------------------------------------------------------

// The whole load counts as parsing, up to and including the update that
// closes it: the boundary read from the body's first line must survive that
// update, or a reloaded body could not be written out again.
void TclHttpRequest::SetRequestStream(TStream* AValue) {
    Parsing([&] {
        BeginUpdate();
        try {
            LoadRequestStream(AValue);
            // ItemsChanged skips the type while parsing, so it is set once here from the loaded
            // items.
            FHeader->SetContentType(ContentTypeFromItems());
        } catch (...) {
            // The update count is lowered on failure too; otherwise later changes would never
            // reach Update.
            EndUpdate();
            throw;
        }
        EndUpdate();
    });
}

void TclHttpRequest::LoadRequestStream(TStream* AValue) {
    FItems->Clear();
    if (!AValue) return;
    const std::int64_t start = AValue->GetPosition();
    TBytes head(static_cast<std::size_t>(kFirstLineLimit));
    // The head shrinks to what was actually read. The position is restored, so the loaders read
    // the body from its first byte.
    head.resize(static_cast<std::size_t>(AValue->Read(head.data(), kFirstLineLimit)));
    AValue->SetPosition(start);
    // The head is cut just after its first CR LF.
    for (std::size_t i = 1; i < head.size(); ++i) {
        if (head[i - 1] == '\r' && head[i] == '\n') {
            head.resize(i + 1);
            break;
        }
    }
    // A body starting with "--" is multipart, and the rest of its first line, trimmed, is the
    // boundary: "--abc \r\n" gives "abc".
    if (head.size() >= 2 && head[0] == '-' && head[1] == '-') {
        auto from = head.begin() + 2;
        auto to = head.end();
        while (from != to && IsBlank(*from))
            ++from;
        while (to != from && IsBlank(*(to - 1)))
            --to;
        const std::string boundary(from, to);
        FHeader->SetBoundary(AsciiToString(boundary));
        LoadMultipart(*AValue);
    } else {
        FHeader->SetBoundary(u"");
        LoadText(*AValue);
    }
}

void TclHttpRequest::LoadText(TStream& AStream) {
    const TBytes bytes = AStream.ReadAll();
    const String& charSet = FHeader->GetCharSet();
    const String text = TclTranslator::GetString(bytes.data(), bytes.size(), charSet);
    // Content that is not url-encoded becomes one text item, or no item when the text is empty.
    if (!IsFormFieldRequest()) {
        if (!text.empty()) AddTextData(text);
        return;
    }
    // The text is split on "&". Name and value lie on either side of the first "=", and both are
    // trimmed before decoding. "a=1&&b" gives field a with value 1 and field b with an empty
    // value, and the empty piece is skipped.
    for (const String& piece : SplitString(text, u'&')) {
        const std::size_t equals = piece.find(u'=');
        const String name = Trim(StringView(piece).substr(0, equals));
        const String value =
            equals == String::npos ? String() : Trim(StringView(piece).substr(equals + 1));
        if (name.empty() && value.empty()) continue;
        AddFormField(TclFormFieldEncoder::Decode(name, charSet),
                     TclFormFieldEncoder::Decode(value, charSet));
    }
}

void TclHttpRequest::LoadMultipart(TStream& AStream) {
    const std::string boundary = StringToAscii(FHeader->GetBoundary());
    const String& charSet = FHeader->GetCharSet();
    TclMultipartReader reader(boundary);
    TclHttpRequestItem* item = nullptr;
    std::unique_ptr<TStream> data;

    // Each part's raw header lines choose the item class: text unless the disposition is
    // form-data, a submit file when a filename parameter is present, and otherwise a form field.
    reader.OnPartBegin = [&](const std::string& AHeader) {
        TStringList lines;
        lines.SetText(TclTranslator::GetString(
            reinterpret_cast<const std::uint8_t*>(AHeader.data()), AHeader.size(), charSet));
        TclHeaderFieldList fields;
        fields.Parse(0, lines);
        const String disposition = fields.GetFieldValue(u"Content-Disposition");
        if (!SameText(fields.GetFieldValueItem(disposition, u""), u"form-data")) {
            item = FItems->Add<TclTextRequestItem>();
        } else if (fields.FindFieldItem(disposition, u"filename").Start > 0) {
            auto* file = FItems->Add<TclSubmitFileRequestItem>();
            file->SetFieldName(
                UnescapePartHeaderName(fields.GetFieldValueItem(disposition, u"name")));
            file->SetFileName(
                UnescapePartHeaderName(fields.GetFieldValueItem(disposition, u"filename")));
            file->SetContentType(fields.GetFieldValue(u"Content-Type"));
            item = file;
        } else {
            auto* field = FItems->Add<TclFormFieldRequestItem>();
            field->SetFieldName(
                UnescapePartHeaderName(fields.GetFieldValueItem(disposition, u"name")));
            item = field;
        }
        // Stream-data items write into whatever stream OnSaveData hands back. Without one, their
        // bytes are dropped at OnPartData. Other items collect their data through BeginData,
        // AddData and EndData.
        if (item->IsStreamData()) {
            if (OnSaveData) OnSaveData(this, item, data);
        } else {
            item->BeginData();
        }
    };
    reader.OnPartData = [&](const std::uint8_t* AData, std::size_t ACount) {
        if (!item->IsStreamData())
            item->AddData(AData, ACount);
        else if (data)
            data->WriteBuffer(AData, static_cast<std::int64_t>(ACount));
    };
    reader.OnPartEnd = [&] {
        if (!item->IsStreamData()) item->EndData();
        if (OnDataAdded) OnDataAdded(this, item, data.get());
        // The stream is freed after each part, and the item is cleared so the next part starts
        // afresh.
        data.reset();
        item = nullptr;
    };

    // The batch is never smaller than the boundary plus 8 bytes: with a batch size of 10 and a
    // 39-byte boundary, each read asks for 47 bytes.
    const std::int64_t batch =
        std::max<std::int64_t>(FBatchSize, static_cast<std::int64_t>(boundary.size()) + 8);
    TBytes buffer(static_cast<std::size_t>(batch));
    for (;;) {
        const std::int64_t n = AStream.Read(buffer.data(), batch);
        if (n <= 0) break;
        reader.Write(buffer.data(), static_cast<std::size_t>(n));
        // Reading stops once the reader is complete, leaving whatever follows in the stream
        // unread.
        if (reader.IsCompleted()) break;
    }
    reader.Finish();
}

// --- files --------------------------------------------------------------------

void TclHttpRequest::SaveHeader(StringView AFileName) {
    TStringList lines;
    // Builds the header lines first if the cache is empty.
    lines.Assign(&GetHeaderSource());
    lines.SaveToFile(AFileName);
}

void TclHttpRequest::LoadHeader(StringView AFileName) {
    TStringList lines;
    lines.LoadFromFile(AFileName);
    SetHeaderSource(lines);
}

void TclHttpRequest::SaveRequest(StringView AFileName) {
    const std::unique_ptr<TStream> body = GetRequestStream();
    TAtomicFileWriter file(AFileName);
    file.CopyFrom(*body, 0);
    // Commit is reached only when building and copying the body did not throw.
    file.Commit();
}

void TclHttpRequest::LoadRequest(StringView AFileName) {
    TMemoryStream file;
    // The whole file is read into memory and loaded from its start.
    file.LoadFromFile(AFileName);
    SetRequestStream(&file);
}
