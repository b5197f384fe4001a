// The descriptive fields of a certificate, read against what the openssl
// command prints for the same file.
#include "TestSupport.h"

#include "clCertificate.h"

#include "RtlDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing_support::RunCommand;
using testing_support::TempDir;

namespace {

// The value after "<key>=" on the line that starts with it.
std::string Field(const std::string& text, const std::string& key) {
    // Matches the first "key=" anywhere in the text. For "serial=0A1B\n…" it returns "0A1B"; it
    // returns empty when the key is missing, and the rest of the text when no newline follows.
    const std::size_t at = text.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 1;
    return text.substr(from, text.find('\n', from) - from);
}

// The indented line after a heading of "openssl x509 -text" or "-ext".
std::string LineAfter(const std::string& text, const std::string& heading) {
    const std::size_t at = text.find(heading);
    if (at == std::string::npos) return {};
    // Skips the heading's own line and the next line's leading spaces. After "X509v3 Key Usage:
    // critical" this yields "Digital Signature, Key Encipherment".
    const std::size_t from = text.find_first_not_of(' ', text.find('\n', at) + 1);
    return text.substr(from, text.find('\n', from) - from);
}

// openssl prints fingerprints and key identifiers as "AB:CD:…", while the certificate's getters
// give "ABCD…".
std::string WithoutColons(std::string text) {
    std::erase(text, ':');
    return text;
}

std::int64_t UnixOf(const std::string& iso) {
    // date -u reads openssl's ISO date as UTC and prints its Unix seconds for comparison.
    return std::stoll(RunCommand("date -u -d '" + iso + "' +%s"));
}

std::int64_t UnixOfLocal(TDateTime local) {
    // The certificate's dates are local times, so they are moved to UTC and rounded to whole Unix
    // seconds to match UnixOf.
    return std::llround(DateTimeToUnix(LocalTimeToUniversal(local)));
}

} // namespace

TEST(Certificate, FieldsAgreeWithTheOpensslCommand) {
    TempDir dir;
    int status = 0;
    RunCommand("cd '" + dir.Path() +
                   "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout d.key -out d.pem"
                   " -days 30 -subj '/C=CN/O=Panel Test/CN=described.example/"
                   "emailAddress=ops@example.net'"
                   " -addext keyUsage=critical,digitalSignature,keyEncipherment"
                   " -addext subjectAltName=DNS:described.example 2>&1",
               &status);
    // Stops here if openssl failed, since every later check reads d.pem.
    ASSERT_EQ(status, 0);
    const std::string pem = dir.File("d.pem");
    // -nameopt RFC2253 prints the subject in the form Subject() is compared with, and -dateopt
    // iso_8601 gives dates that date -d can parse.
    const std::string fields =
        RunCommand("openssl x509 -in '" + pem +
                   "' -noout -serial -fingerprint -sha1 -email -subject -nameopt RFC2253"
                   " -startdate -enddate -dateopt iso_8601 -ext subjectKeyIdentifier,keyUsage");
    const std::string text = RunCommand("openssl x509 -in '" + pem + "' -noout -text");

    PCCERT_CONTEXT context = CertCreateContextFromPemFiles(pem, dir.File("d.key"));
    ASSERT_NE(context, nullptr);
    const TclCertificate c(context);
    // The context is freed right after the object is built, so every check below runs on the
    // TclCertificate alone.
    CertFreeCertificateContext(context);

    EXPECT_EQ(StringToUtf8(c.IssuedTo()), "described.example");
    EXPECT_EQ(StringToUtf8(c.IssuedBy()), "described.example");
    EXPECT_EQ(StringToUtf8(c.SerialNumber()), Field(fields, "serial"));
    EXPECT_EQ(StringToUtf8(c.Thumbprint()), WithoutColons(Field(fields, "sha1 Fingerprint")));
    EXPECT_EQ(StringToUtf8(c.Email()), "ops@example.net");
    // -email prints the address on a line of its own, which confirms that the certificate carries
    // it.
    EXPECT_NE(fields.find("\nops@example.net\n"), std::string::npos) << fields;
    EXPECT_EQ(StringToUtf8(c.Subject()), Field(fields, "subject"));
    EXPECT_EQ(UnixOfLocal(c.ValidFrom()), UnixOf(Field(fields, "notBefore")));
    EXPECT_EQ(UnixOfLocal(c.ValidTo()), UnixOf(Field(fields, "notAfter")));
    EXPECT_EQ(StringToUtf8(c.SubjectKeyIdentifier()),
              WithoutColons(LineAfter(fields, "X509v3 Subject Key Identifier")));
    // Checks openssl's reading of the critical keyUsage extension, then the matching bitmask from
    // Usage().
    EXPECT_EQ(LineAfter(fields, "X509v3 Key Usage"), "Digital Signature, Key Encipherment");
    EXPECT_EQ(c.Usage(), CERT_DIGITAL_SIGNATURE_KEY_USAGE | CERT_KEY_ENCIPHERMENT_KEY_USAGE);
    EXPECT_NE(text.find("Version: 3 (0x2)"), std::string::npos);
    EXPECT_EQ(c.Version(), cvVersion3);
    EXPECT_NE(text.find("Signature Algorithm: " + StringToUtf8(c.SignatureAlgorithmName())),
              std::string::npos);
    EXPECT_EQ(StringToUtf8(c.SignatureAlgorithmName()), "sha256WithRSAEncryption");
    // Along with the name checks, the OIDs are pinned: the certificate was made with an RSA key of
    // 2048 bits and signed with SHA-256.
    EXPECT_EQ(StringToUtf8(c.SignatureAlgorithm()), "1.2.840.113549.1.1.11");
    EXPECT_NE(text.find("Public Key Algorithm: " + StringToUtf8(c.PublicKeyAlgorithmName())),
              std::string::npos);
    EXPECT_EQ(StringToUtf8(c.PublicKeyAlgorithm()), "1.2.840.113549.1.1.1");
    EXPECT_NE(text.find("Public-Key: (" + std::to_string(c.KeyLength()) + " bit)"),
              std::string::npos);
    EXPECT_EQ(c.KeyLength(), 2048);
    // A file's certificate has no alias from a store.
    EXPECT_TRUE(c.FriendlyName().empty());
}
