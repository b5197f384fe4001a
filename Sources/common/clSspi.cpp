/*
 * Turns security provider statuses into texts and session results. SspiStatusText searches a fixed
 * table, and SspiErrorText and RaiseSspiError build their texts on it. SspiResult maps the
 * statuses that keep a session going to return codes and raises for every other status. TclSspi
 * holds the provider's function table and loads it at first use when none was given.
 */
#include "clSspi.h"

#include "RtlConvert.h"

#include <iterator>

namespace {

struct StatusEntry {
    std::uint32_t Code;
    const char16_t* Text;
};

// Holds provider statuses, certificate errors and the layer's own negative codes written as
// unsigned values, so -1 is stored as 0xFFFFFFFF.
constexpr StatusEntry kStatusTable[] = {
    {20, u"Out of memory"},
    {0x80090301, u"The handle specified is invalid"},
    {0x80090302, u"The function requested is not supported"},
    {0x80090303, u"The specified target is unknown or unreachable"},
    {0x80090304, u"The Local Security Authority cannot be contacted"},
    {0x80090305, u"The requested security package does not exist"},
    {0x80090306, u"The caller is not the owner of the desired credentials"},
    {0x80090307, u"The security package failed to initialize, and cannot be installed"},
    {0x80090308, u"The token supplied to the function is invalid"},
    {0x80090309, u"The security package is not able to marshall the logon buffer, so the logon "
                 u"attempt has failed"},
    {0x8009030A, u"The per-message Quality of Protection is not supported by the security package"},
    {0x8009030B, u"The security context does not allow impersonation of the client"},
    {0x8009030C, u"The logon attempt failed"},
    {0x8009030D, u"The credentials supplied to the package were not recognized"},
    {0x8009030E, u"No credentials are available in the security package"},
    {0x8009030F, u"The message supplied for verification has been altered"},
    {0x80090310, u"The message supplied for verification is out of sequence"},
    {0x80090311, u"No authority could be contacted for authentication"},
    {0x80090316, u"The requested security package does not exist"},
    {0x80090330, u"The specified data could not be decrypted"},
    {0x80090331,
     u"The client and server cannot communicate because they do not possess a common algorithm"},
    {0x80096004, u"The signature of the certificate cannot be verified"},
    {0x800B0101, u"A required certificate is not within its validity period when verifying against "
                 u"the current system clock or the timestamp in the signed file"},
    {0x800B0102, u"The validity periods of the certification chain do not nest correctly"},
    {0x800B0103,
     u"A certificate that can only be used as an end-entity is being used as a CA or visa versa"},
    {0x800B0104, u"A path length constraint in the certification chain has been violated"},
    {0x800B0105, u"A certificate contains an unknown extension that is marked 'critical'"},
    {0x800B0106, u"A certificate being used for a purpose other than the ones specified by its CA"},
    {0x800B0107, u"A parent of a given certificate in fact did not issue that child certificate"},
    {0x800B0108, u"A certificate is missing or has an empty value for an important field, such as "
                 u"a subject or issuer name"},
    {0x800B0109, u"A certificate chain processed correctly, but terminated in a root certificate "
                 u"which is not trusted by the trust provider"},
    {0x800B010A, u"An internal certificate chaining error has occurred"},
    {0x800B010B, u"Generic trust failure"},
    {0x800B010C, u"A certificate was explicitly revoked by its issuer"},
    {0x800B010D, u"The certification path terminates with the test root which is not trusted with "
                 u"the current policy settings"},
    {0x800B010E,
     u"The revocation process could not continue - the certificate(s) could not be checked"},
    {0x800B010F, u"The certificate's CN name does not match the passed value"},
    {0x800B0110, u"The certificate is not valid for the requested usage"},
    {0xFFFFFFFF, u"Could not load the dll (schannel.dll, security.dll or secur32.dll)"},
    {0xFFFFFFFE, u"Could not get security initialization routine"},
    {0xFFFFFFFD, u"Could not initialize the security package"},
    {0xFFFFFFFC, u"AcquireCredentials failed"},
    {0xFFFFFFFB, u"None of needed security package was found"},
    {0xFFFFFFFA, u"Could not query package information"},
    {0xFFFFFFF7, u"Error querying local certificate"},
    {0xFFFFFFF5, u"Error occured when authenticating server credentials"},
    {0xFFFFFFF4, u"Not supported"},
};

} // namespace

bool SspiStatusText(std::int32_t code, String& text) {
    for (const StatusEntry& e : kStatusTable) {
        // The code is compared as unsigned, so a negative layer code matches its table entry; the
        // first match wins.
        if (e.Code == static_cast<std::uint32_t>(code)) {
            text = e.Text;
            return true;
        }
    }
    return false;
}

String SspiErrorText(std::int32_t code) {
    String text;
    if (SspiStatusText(code, text)) return text;
    // An unknown code shows as lower-case hex of its unsigned value: 0x80090399 gives 80090399,
    // and -20 gives ffffffec.
    return u"The unknown error was occured: " +
           LowerCase(IntToHex(static_cast<std::uint32_t>(code), 1));
}

void RaiseSspiError(SECURITY_STATUS status, std::int32_t fallback) {
    String text;
    if (!SspiStatusText(status, text)) {
        // A zero fallback means there is none; when neither code is in the table, the hex text is
        // used. The thrown code is always the original status.
        if (!fallback || !SspiStatusText(fallback, text)) text = SspiErrorText(status);
    }
    throw EclSSPIError(text, status);
}

TclSspiReturnCode SspiResult(SECURITY_STATUS status, std::int32_t fallback) {
    // Only the listed statuses return; every other status, errors included, raises through
    // RaiseSspiError with the fallback.
    switch (status) {
    case SEC_E_OK:
        return rcOK;
    case SEC_I_CONTINUE_NEEDED:
        return rcContinueNeeded;
    case SEC_I_COMPLETE_NEEDED:
        return rcCompleteNeeded;
    case SEC_I_CONTEXT_EXPIRED:
        return rcClosingNeeded;
    case SEC_I_RENEGOTIATE:
        return rcReAuthNeeded;
    case SEC_E_INCOMPLETE_MESSAGE:
        return rcMoreDataNeeded;
    default:
        RaiseSspiError(status, fallback);
    }
}

TclSspi::TclSspi(SecurityFunctionTableA* AFunctionTable) : FFunctionTable(AFunctionTable) {}

TclSspi::~TclSspi() = default;

SecurityFunctionTableA* TclSspi::FunctionTable() {
    // The table is loaded at the first call and then kept. If the platform returns null, the call
    // raises SspiInitRoutineErrorCode and the next call tries the load again.
    if (!FFunctionTable) FFunctionTable = InitSecurityInterfaceA();
    if (!FFunctionTable) RaiseSspiError(SspiInitRoutineErrorCode);
    return FFunctionTable;
}
