// nginx run for one test: in the foreground, with its pid file, logs and
// temporary folders in a folder of its own, stopped when the object goes
// away. NginxProcess takes what goes inside the http block (its servers);
// NginxSite is the common case of one server on a TLS and a plain port.
#pragma once

#include "PeerProcess.h"
#include "SelfSignedCertificate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class NginxProcess {
public:
    // Starts nginx and waits until APort accepts connections.
    NginxProcess(const std::string& AHttpBlock, int APort) {
        std::string conf = "daemon off;\nmaster_process off;\npid " + FDir.File("nginx.pid") +
                           ";\nerror_log " + FDir.File("error.log") +
                           ";\nevents { worker_connections 16; }\nhttp {\n access_log off;\n";
        for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += std::string(" ") + temp + "_temp_path " + FDir.File(temp) + ";\n";
        conf += AHttpBlock + "}\n";
        testing_support::WriteFileBytes(FDir.File("nginx.conf"), conf);
        FProcess = std::make_unique<PeerProcess>(
            std::vector<std::string>{"/usr/sbin/nginx", "-p", FDir.Path(), "-e",
                                     FDir.File("error.log"), "-c", FDir.File("nginx.conf")});
        EXPECT_TRUE(FProcess->WaitForTcp(APort)) << "nginx did not start";
    }

private:
    testing_support::TempDir FDir;
    std::unique_ptr<PeerProcess> FProcess;
};

// One server of static files and locations, on a free loopback port with TLS
// (the given certificate) and another without. The caller fills Www(), then
// starts it with the server's own directives (root is set already).
class NginxSite {
public:
    explicit NginxSite(const SelfSignedCertificate& ACertificate)
        : FCert(ACertificate.Cert()), FKey(ACertificate.Key()), FTlsPort(FreeLoopbackPort()),
          FPlainPort(FreeLoopbackPort()) {
        int status = 0;
        testing_support::RunCommand("mkdir -p '" + Www() + "'", &status);
        EXPECT_EQ(status, 0);
    }

    // AHttp goes before the server block (types, say).
    void Start(const std::string& AServer, const std::string& AHttp = "") {
        FNginx = std::make_unique<NginxProcess>(
            AHttp + " server {\n  listen 127.0.0.1:" + std::to_string(FTlsPort) +
                " ssl;\n  listen 127.0.0.1:" + std::to_string(FPlainPort) +
                ";\n  ssl_certificate " + FCert + ";\n  ssl_certificate_key " + FKey +
                ";\n  root " + Www() + ";\n" + AServer + " }\n",
            FTlsPort);
    }

    std::string Www() const { return FDir.File("www"); }
    // A file of the site's own folder, outside what it serves.
    std::string File(const std::string& AName) const { return FDir.File(AName); }
    int TlsPort() const { return FTlsPort; }
    int PlainPort() const { return FPlainPort; }
    std::string Base(bool ATls) const {
        return std::string(ATls ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(ATls ? FTlsPort : FPlainPort);
    }

private:
    std::string FCert;
    std::string FKey;
    testing_support::TempDir FDir;
    int FTlsPort;
    int FPlainPort;
    std::unique_ptr<NginxProcess> FNginx;
};
