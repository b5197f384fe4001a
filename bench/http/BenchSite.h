// What bench_http fetches: nginx on two free loopback ports (plain and TLS
// with a throw-away certificate), serving from a private folder a small
// document, a large body and a pre-compressed JSON document (sent with
// "Content-Encoding: gzip" to clients that accept it). Files go out with
// sendfile and tcp_nopush, as the distribution's own configuration sends
// them. Everything goes away with the object.
#pragma once

#include "NginxProcess.h"
#include "SelfSignedCertificate.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

class BenchSite {
public:
    static constexpr std::int64_t kSmallSize = 1024;

    BenchSite(std::int64_t ALargeSize, std::int64_t AGzipTextSize)
        : FPlainPort(FreeLoopbackPort()), FTlsPort(FreeLoopbackPort()) {
        const std::string www = FDir.File("www");
        testing_support::RunCommand("mkdir -p '" + www + "'");
        testing_support::WriteFileBytes(www + "/small.txt", std::string(kSmallSize, 's'));
        // Sparse: nginx reads zeros from the page cache, so the disk is no
        // part of the measurement.
        const int fd = ::open((www + "/large.bin").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        FOk = fd >= 0 && ::ftruncate(fd, ALargeSize) == 0;
        if (fd >= 0) ::close(fd);
        FGzipTextSize = WriteJson(www + "/body.json", AGzipTextSize);
        int status = 0;
        testing_support::RunCommand("gzip -6 -k '" + www + "/body.json'", &status);
        FOk = FOk && status == 0;

        const std::string server =
            " types { application/json json; }\n"
            " keepalive_requests 1000000;\n keepalive_timeout 300s;\n sendfile on;\n tcp_nopush on;\n"
            " server {\n  listen 127.0.0.1:" +
            std::to_string(FPlainPort) + ";\n  listen 127.0.0.1:" + std::to_string(FTlsPort) +
            " ssl;\n  ssl_certificate " + FCertificate.Cert() + ";\n  ssl_certificate_key " +
            FCertificate.Key() + ";\n  root " + www + ";\n  gzip_static on;\n }\n";
        FNginx = std::make_unique<NginxProcess>(server, FTlsPort);
    }

    bool Ok() const { return FOk; }
    std::string Url(bool ATls, const std::string& APath) const {
        return std::string(ATls ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(ATls ? FTlsPort : FPlainPort) + APath;
    }
    std::string CaFile() const { return FCertificate.Cert(); }
    // The decoded size of /body.json.
    std::int64_t GzipTextSize() const { return FGzipTextSize; }
    std::string File(const std::string& AName) const { return FDir.File(AName); }

private:
    // Rows of a JSON array up to about ASize bytes: text that compresses the
    // way the services' answers do.
    static std::int64_t WriteJson(const std::string& APath, std::int64_t ASize) {
        std::string text = "[";
        text.reserve(static_cast<std::size_t>(ASize) + 256);
        for (std::int64_t i = 0; static_cast<std::int64_t>(text.size()) < ASize; ++i)
            text += "{\"id\":" + std::to_string(i) + ",\"city\":\"c" + std::to_string(i % 977) +
                    "\",\"temp\":" + std::to_string((i * 37) % 41 - 10) +
                    ",\"cases\":" + std::to_string((i * 7919) % 100003) + "},\n";
        text += "{}]\n";
        testing_support::WriteFileBytes(APath, text);
        return static_cast<std::int64_t>(text.size());
    }

    testing_support::TempDir FDir;
    SelfSignedCertificate FCertificate;
    int FPlainPort;
    int FTlsPort;
    bool FOk = false;
    std::int64_t FGzipTextSize = 0;
    std::unique_ptr<NginxProcess> FNginx;
};
