/*
 * Sets up two real authentication peers for one test: a Kerberos realm with its own KDC, and
 * Apache with Basic, Digest and GSSAPI areas. KdcPeer saves the Kerberos environment variables,
 * writes krb5.conf and kdc.conf for one free loopback port, points the process environment at
 * them, creates the database, principals and keytab, then starts krb5kdc and waits for its port.
 * Its destructor stops the KDC and then restores the saved environment. ApachePeer builds a site,
 * credential files and httpd.conf in its own folder, reading the keytab and folder of a KdcPeer
 * when one is given. Every shell step goes through Run.
 */
#include "AuthPeers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testing_support::ReadFileBytes;
using testing_support::RunCommand;
using testing_support::WriteFileBytes;

namespace {

// These are the variables the KDC constructor overrides and its destructor restores; KRB5_TRACE is
// unset while the peer lives.
const char* const kKrbEnv[] = {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5CCNAME", "KRB5_KTNAME",
                               "KRB5_TRACE"};

// Stderr is merged into the output so a failure message shows it. EXPECT rather than ASSERT lets a
// constructor keep going after a failed step.
std::string Run(const std::string& command) {
    int status = 0;
    const std::string out = RunCommand(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command << ":\n" << out;
    return out;
}

} // namespace

KdcPeer::KdcPeer() {
    for (const char* name : kKrbEnv) {
        const char* value = std::getenv(name);
        // A pair of strings cannot hold getenv's null, so "\x01" stands for "was unset"; the
        // destructor unsets those names again.
        FSavedEnv.emplace_back(name, value ? value : std::string("\x01"));
    }
    const std::string d = FDir.Path();
    // The KDC takes the same port number for UDP and TCP, and krb5.conf names that one port.
    const std::string port = std::to_string(FreeLoopbackPort());
    // With DNS and reverse lookups off, "localhost" stays as written, so the service principal is
    // HTTP/localhost, the one in the keytab.
    WriteFileBytes(FDir.File("krb5.conf"),
                   "[libdefaults]\n default_realm = TEST.REALM\n dns_lookup_kdc = false\n"
                   " dns_lookup_realm = false\n rdns = false\n dns_canonicalize_hostname = false\n"
                   " forwardable = true\n udp_preference_limit = 1\n"
                   "[realms]\n TEST.REALM = {\n  kdc = 127.0.0.1:" +
                       port + "\n }\n[domain_realm]\n localhost = TEST.REALM\n");
    WriteFileBytes(FDir.File("kdc.conf"),
                   "[kdcdefaults]\n kdc_ports = " + port + "\n kdc_tcp_ports = " + port +
                       "\n[realms]\n TEST.REALM = {\n  database_name = " + d +
                       "/principal\n  key_stash_file = " + d + "/stash\n  acl_file = " + d +
                       "/kadm5.acl\n  kdc_listen = 127.0.0.1:" + port +
                       "\n  kdc_tcp_listen = 127.0.0.1:" + port +
                       "\n }\n[logging]\n kdc = FILE:" + d + "/kdc.log\n");
    // These are set before the commands below, which inherit them. The credentials cache lies in
    // the temporary folder, so kinit and kdestroy touch only this test's cache.
    setenv("KRB5_CONFIG", FDir.File("krb5.conf").c_str(), 1);
    setenv("KRB5_KDC_PROFILE", FDir.File("kdc.conf").c_str(), 1);
    setenv("KRB5CCNAME", ("FILE:" + FDir.File("ccache")).c_str(), 1);
    setenv("KRB5_KTNAME", ("FILE:" + Keytab()).c_str(), 1);
    unsetenv("KRB5_TRACE");
    // -s writes the stash file that kdc.conf names, so krb5kdc can start without asking for the
    // master password.
    Run("kdb5_util create -s -P masterpw -r TEST.REALM");
    Run("kadmin.local -q 'addprinc -pw alicepw alice'");
    Run("kadmin.local -q 'addprinc -randkey HTTP/localhost'");
    // Exports the service key into Keytab(), which Apache's GssapiCredStore reads.
    Run("kadmin.local -q 'ktadd -k " + Keytab() + " HTTP/localhost'");
    // -n keeps krb5kdc in the foreground, so PeerProcess holds the process itself.
    FProcess = std::make_unique<PeerProcess>(
        std::vector<std::string>{"/usr/sbin/krb5kdc", "-n", "-r", "TEST.REALM"});
    EXPECT_TRUE(FProcess->WaitForTcp(std::stoi(port))) << "krb5kdc did not start";
}

KdcPeer::~KdcPeer() {
    // Stops the KDC before the environment it was started with is restored.
    FProcess.reset();
    for (const auto& [name, value] : FSavedEnv) {
        if (value == "\x01")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

bool KdcPeer::Kinit() const {
    int status = 0;
    // The password is piped to kinit's prompt; -f asks for the forwardable ticket.
    const std::string out = RunCommand("echo alicepw | kinit -f alice 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

void KdcPeer::Kdestroy() const {
    // Output and status are ignored, so calling this on an empty cache is quiet.
    RunCommand("kdestroy 2>/dev/null");
}

void KdcPeer::SetOkAsDelegate(bool AOn) const {
    // For true this runs "modprinc +ok_as_delegate HTTP/localhost"; for false the flag is given
    // with "-".
    Run(std::string("kadmin.local -q 'modprinc ") + (AOn ? "+" : "-") +
        "ok_as_delegate HTTP/localhost'");
}

ApachePeer::ApachePeer(const KdcPeer* kdc) : FPort(FreeLoopbackPort()) {
    const std::string d = FDir.Path();
    const std::string m = "/usr/lib/apache2/modules/";
    // Each area gets an index.html whose text is "ok " plus the area, for example "ok basic".
    for (const char* area : {"basic", "digest", "negotiate", "either", "ntlm"}) {
        Run("mkdir -p '" + d + "/www/" + area + "'");
        WriteFileBytes(d + "/www/" + area + "/index.html", std::string("ok ") + area + "\n");
    }
    Run("mkdir -p '" + DelegatedFolder() + "'");
    // -c creates the file and -b takes the password from the command line.
    Run("htpasswd -bc '" + d + "/htpasswd' alice alicepw");
    // htdigest's line: user:realm:MD5(user:realm:password).
    WriteFileBytes(d + "/htdigest", "alice:Digest Area:f379a7f987ecd8ea2e68ffa8296593c4\n");
    // Lines are domain:user:password; Apache finds the file through NTLM_USER_FILE.
    WriteFileBytes(d + "/ntlm_users", "TESTDOM:alice:alicepw\n");

    // Paths, pid file, logs and document root all lie in the temporary folder, so parallel peers
    // do not clash.
    std::string conf = "ServerRoot " + d +
                       "\nServerName localhost\nListen 127.0.0.1:" + std::to_string(FPort) +
                       "\nPidFile " + d + "/httpd.pid\nDefaultRuntimeDir " + d + "\nErrorLog " + d +
                       "/error.log\nLogLevel info\n"
                       "User nobody\nGroup nogroup\nDocumentRoot " +
                       d + "/www\n";
    for (const char* module : {"mpm_prefork", "authn_core", "authz_core", "authn_file",
                               "authz_user", "auth_basic", "auth_digest", "auth_gssapi"})
        conf += std::string("LoadModule ") + module + "_module " + m + "mod_" + module + ".so\n";
    conf += "<Location /basic>\n AuthType Basic\n AuthName \"Basic Area\"\n AuthUserFile " + d +
            "/htpasswd\n Require valid-user\n</Location>\n"
            "<Location /digest>\n AuthType Digest\n AuthName \"Digest Area\"\n"
            " AuthDigestProvider file\n AuthUserFile " +
            d + "/htdigest\n Require valid-user\n</Location>\n";
    // Without a KDC, /negotiate and /either are left out of the configuration.
    if (kdc) {
        conf += "<Location /negotiate>\n AuthType GSSAPI\n AuthName \"Negotiate Area\"\n"
                " GssapiCredStore keytab:" +
                kdc->Keytab() + "\n GssapiAllowedMech krb5\n GssapiDelegCcacheDir " +
                DelegatedFolder() +
                "\n Require valid-user\n</Location>\n"
                "<Location /either>\n AuthType GSSAPI\n AuthName \"Either Area\"\n"
                " GssapiCredStore keytab:" +
                kdc->Keytab() +
                "\n GssapiAllowedMech krb5\n GssapiBasicAuth On\n Require valid-user\n"
                "</Location>\n";
    }
    // /ntlm is written even without a KDC. GssapiConnectionBound ties the NTLM handshake, which
    // takes several requests, to one TCP connection.
    conf += "<Location /ntlm>\n AuthType GSSAPI\n AuthName \"NTLM Area\"\n"
            " GssapiAllowedMech ntlmssp\n GssapiConnectionBound On\n Require valid-user\n"
            "</Location>\n";
    WriteFileBytes(d + "/httpd.conf", conf);
    // The server drops to nobody once it listens.
    Run("chmod -R a+rX '" + d + "' && chmod a+rwx '" + DelegatedFolder() + "'");
    // Apache reads the keytab from the KDC's folder after it drops to nobody.
    if (kdc) Run("chmod -R a+rX '" + kdc->Folder() + "'");

    // Set only while the process is started, so Apache inherits it and the test process does not
    // keep it.
    setenv("NTLM_USER_FILE", (d + "/ntlm_users").c_str(), 1);
    FProcess = std::make_unique<PeerProcess>(
        std::vector<std::string>{"/usr/sbin/apache2", "-X", "-f", d + "/httpd.conf"});
    unsetenv("NTLM_USER_FILE");
    EXPECT_TRUE(FProcess->WaitForTcp(FPort)) << "apache2 did not start:\n" << ErrorLog();
}

ApachePeer::~ApachePeer() = default;

// Reads the error.log that httpd.conf names in this peer's folder.
std::string ApachePeer::ErrorLog() const {
    return ReadFileBytes(FDir.File("error.log"));
}
