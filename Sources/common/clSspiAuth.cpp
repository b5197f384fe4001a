/*
 * Builds explicit credential records for the platform security provider and runs the client steps
 * of an integrated-authentication handshake. TclAuthIdentity splits a domain-qualified user name
 * and keeps zero-terminated byte copies that the provider record points into. GenChallenge takes
 * the server's token in a byte buffer, acquires credentials when that buffer is empty, calls the
 * provider once and returns the next token in the same buffer. TclNtAuthSspi holds the credential
 * and context handles, and ReleaseHandles frees them.
 */
#include "clSspiAuth.h"

#include "clTranslator.h"

#include <algorithm>

namespace {

// ISC_REQ_DELEGATE, MUTUAL_AUTH, REPLAY_DETECT, SEQUENCE_DETECT,
// CONFIDENTIALITY, ALLOCATE_MEMORY, CONNECTION and INTEGRITY.
constexpr std::uint32_t kRequestFlags =
    ISC_REQ_DELEGATE | ISC_REQ_MUTUAL_AUTH | ISC_REQ_REPLAY_DETECT | ISC_REQ_SEQUENCE_DETECT |
    ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_CONNECTION | ISC_REQ_INTEGRITY;
static_assert(kRequestFlags == 0x1091F);

// The record takes a pointer and a length, so the copy gets a trailing zero that the constructor
// then leaves out of its length.
TBytes ZeroTerminated(StringView AText) {
    TBytes bytes = TclTranslator::GetBytes(AText);
    bytes.push_back(0);
    return bytes;
}

void Wipe(TBytes& ABytes) {
    std::fill(ABytes.begin(), ABytes.end(), std::uint8_t{0});
}

// Releases the provider's output token on every path.
class TTokenGuard {
public:
    TTokenGuard(SecurityFunctionTableA* ATable, SecBuffer& AToken)
        : FTable(ATable), FToken(AToken) {}
    // This runs on return and on a raised error, after GenChallenge has copied the token out. An
    // empty output leaves pvBuffer null, so nothing is freed.
    ~TTokenGuard() {
        if (FToken.pvBuffer) FTable->FreeContextBuffer(FToken.pvBuffer);
    }
    TTokenGuard(const TTokenGuard&) = delete;
    TTokenGuard& operator=(const TTokenGuard&) = delete;

private:
    SecurityFunctionTableA* FTable;
    SecBuffer& FToken;
};

} // namespace

TclAuthIdentity::TclAuthIdentity(StringView AUser, StringView APassword) : FPassword(APassword) {
    // A backslash wins over a slash: "a/b\c" splits at the backslash and gives domain "a/b" and
    // user "c".
    std::size_t split = AUser.find(u'\\');
    if (split == StringView::npos) split = AUser.find(u'/');
    if (split == StringView::npos) {
        FUser = String(AUser);
    } else {
        FDomain = String(AUser.substr(0, split));
        FUser = String(AUser.substr(split + 1));
    }
    // The record points into these vectors, so they must not be resized later. Copying is deleted
    // because a copy would point into the source's vectors.
    FUserBytes = ZeroTerminated(FUser);
    FDomainBytes = ZeroTerminated(FDomain);
    FPasswordBytes = ZeroTerminated(FPassword);
    FIdentity.User = FUserBytes.data();
    // Lengths leave out the added zero: user "bob" takes 4 bytes and UserLength is 3, and an empty
    // domain takes 1 byte and has length 0.
    FIdentity.UserLength = static_cast<std::uint32_t>(FUserBytes.size() - 1);
    FIdentity.Domain = FDomainBytes.data();
    FIdentity.DomainLength = static_cast<std::uint32_t>(FDomainBytes.size() - 1);
    FIdentity.Password = FPasswordBytes.data();
    FIdentity.PasswordLength = static_cast<std::uint32_t>(FPasswordBytes.size() - 1);
    FIdentity.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;
}

TclAuthIdentity::~TclAuthIdentity() {
    Wipe(FPasswordBytes);
    std::fill(FPassword.begin(), FPassword.end(), u'\0');
}

TclNtAuthSspi::~TclNtAuthSspi() {
    ReleaseHandles();
}

void TclNtAuthSspi::ReleaseHandles() {
    SecurityFunctionTableA* table = FunctionTable();
    if (FCtxtHandle.Valid()) table->DeleteSecurityContext(&FCtxtHandle);
    if (FCredHandle.Valid()) table->FreeCredentialsHandle(&FCredHandle);
    // Empty handles make a second call, such as the destructor's after an explicit release, skip
    // the provider calls.
    FCtxtHandle = {};
    FCredHandle = {};
}

bool TclNtAuthClientSspi::GenChallenge(StringView APackage, TBytes& ABuffer, StringView ATargetName,
                                       const TclAuthIdentity* AuthIdentity) {
    SecurityFunctionTableA* table = FunctionTable();
    const std::string package = StringToUtf8(APackage);
    // An empty buffer starts over. The old context goes first, so the call below passes no context
    // and no input token.
    if (ABuffer.empty()) {
        ReleaseHandles();
        const SECURITY_STATUS status = table->AcquireCredentialsHandleA(
            nullptr, package.c_str(), SECPKG_CRED_OUTBOUND,
            AuthIdentity ? &AuthIdentity->GetIdentity() : nullptr, &FCredHandle);
        if (SecFailed(status)) {
            FCredHandle = {};
            RaiseSspiError(status, SspiAcquireCredentialsErrorCode);
        }
    }

    SecBuffer inToken{static_cast<std::uint32_t>(ABuffer.size()), SECBUFFER_TOKEN, ABuffer.data()};
    SecBufferDesc input{0, 1, &inToken};
    SecBuffer outToken{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc output{0, 1, &outToken};
    TTokenGuard guard(table, outToken);
    const std::string target = StringToUtf8(ATargetName);
    std::uint32_t attributes = 0;
    // This is read before the call, which fills FCtxtHandle on the first step. Later steps pass
    // the existing context along with the server's token.
    const bool first = !FCtxtHandle.Valid();
    SECURITY_STATUS status = table->InitializeSecurityContextA(
        &FCredHandle, first ? nullptr : &FCtxtHandle, target.c_str(), kRequestFlags,
        ABuffer.empty() ? nullptr : &input, &FCtxtHandle, &output, &attributes);
    // SEC_I_COMPLETE_AND_CONTINUE also gets its token completed, but it returns false because the
    // handshake goes on.
    const bool complete = status == SEC_E_OK || status == SEC_I_COMPLETE_NEEDED;
    if (status == SEC_I_COMPLETE_NEEDED || status == SEC_I_COMPLETE_AND_CONTINUE) {
        const SECURITY_STATUS completed = table->CompleteAuthToken(&FCtxtHandle, &output);
        if (SecFailed(completed)) RaiseSspiError(completed);
    } else if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
        RaiseSspiError(status);
    }
    const auto* data = static_cast<const std::uint8_t*>(outToken.pvBuffer);
    // The token is copied before the guard frees the provider's buffer. With no output token,
    // ABuffer ends empty.
    ABuffer.assign(data, data ? data + outToken.cbBuffer : data);
    return complete;
}
