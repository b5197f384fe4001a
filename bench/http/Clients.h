// The two clients bench_http compares, with the same operations: a series of
// GETs on one kept-alive connection, a series of GETs each on a new
// connection (a fresh client each time), one GET into a discarding stream,
// and one GET into a file. Each returns the bytes the caller received (after
// content decoding); the caller checks them, so a fast wrong answer cannot
// pass for a fast right one. ContentEncoding tells what coding the server
// chose for the client, so a gzip row is known to have decoded gzip.
#pragma once

#include "BenchSupport.h"

#include "clHttp.h"

#include "RtlFileStream.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

// TclHttp as the panel uses it: defaults, gzip accepted, the test
// certificate's authority accepted.
struct OurClient {
    static constexpr const char* Name = "TclHttp";

    static std::unique_ptr<TclHttp> Make() {
        auto http = std::make_unique<TclHttp>();
        http->SetCertificateFlags(cfIgnoreUnknownAuthority);
        http->SetTimeOut(60000);
        return http;
    }
    static std::int64_t KeptAlive(const std::string& AUrl, int ACount) {
        auto http = Make();
        const String url = Utf8ToString(AUrl);
        std::int64_t total = 0;
        for (int i = 0; i < ACount; ++i) {
            bench::SinkStream sink;
            http->Get(url, sink);
            total += sink.FTotal;
        }
        return total;
    }
    static std::int64_t NewConnections(const std::string& AUrl, int ACount) {
        const String url = Utf8ToString(AUrl);
        std::int64_t total = 0;
        for (int i = 0; i < ACount; ++i) {
            bench::SinkStream sink;
            Make()->Get(url, sink);
            total += sink.FTotal;
        }
        return total;
    }
    static std::int64_t Discard(const std::string& AUrl) { return KeptAlive(AUrl, 1); }
    static std::string ContentEncoding(const std::string& AUrl) {
        auto http = Make();
        bench::SinkStream sink;
        http->Get(Utf8ToString(AUrl), sink);
        return StringToUtf8(http->GetResponseHeader().GetContentEncoding());
    }
    static std::int64_t ToFile(const std::string& AUrl, const std::string& APath) {
        TFileStream file(Utf8ToString(APath), fmCreate);
        Make()->Get(Utf8ToString(AUrl), file);
        return file.GetSize();
    }
};

// libcurl's easy interface with the settings that match ours: gzip decoded
// (every coding it knows offered), the test certificate trusted.
struct CurlClient {
    static constexpr const char* Name = "libcurl";

    struct Easy {
        explicit Easy(const std::string& ACaFile) : FHandle(curl_easy_init()) {
            curl_easy_setopt(FHandle, CURLOPT_ACCEPT_ENCODING, "");
            curl_easy_setopt(FHandle, CURLOPT_CAINFO, ACaFile.c_str());
            curl_easy_setopt(FHandle, CURLOPT_NOSIGNAL, 1L);
        }
        ~Easy() { curl_easy_cleanup(FHandle); }
        Easy(const Easy&) = delete;
        Easy& operator=(const Easy&) = delete;

        std::int64_t Get(const std::string& AUrl) {
            std::int64_t total = 0;
            curl_easy_setopt(FHandle, CURLOPT_URL, AUrl.c_str());
            curl_easy_setopt(FHandle, CURLOPT_WRITEFUNCTION, &Count);
            curl_easy_setopt(FHandle, CURLOPT_WRITEDATA, &total);
            Perform();
            return total;
        }
        std::string ContentEncoding(const std::string& AUrl) {
            std::string head;
            curl_easy_setopt(FHandle, CURLOPT_HEADERFUNCTION, &Append);
            curl_easy_setopt(FHandle, CURLOPT_HEADERDATA, &head);
            Get(AUrl);
            for (char& c : head)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string field = "\ncontent-encoding: ";
            const std::size_t at = head.find(field);
            if (at == std::string::npos) return "";
            const std::size_t from = at + field.size();
            return head.substr(from, head.find('\r', from) - from);
        }
        void ToFile(const std::string& AUrl, std::FILE* AFile) {
            curl_easy_setopt(FHandle, CURLOPT_URL, AUrl.c_str());
            // No write function: libcurl fwrite()s into the data pointer.
            curl_easy_setopt(FHandle, CURLOPT_WRITEFUNCTION,
                             static_cast<curl_write_callback>(nullptr));
            curl_easy_setopt(FHandle, CURLOPT_WRITEDATA, AFile);
            Perform();
        }

    private:
        static std::size_t Count(char*, std::size_t ASize, std::size_t ACount, void* ATotal) {
            *static_cast<std::int64_t*>(ATotal) += static_cast<std::int64_t>(ASize * ACount);
            return ASize * ACount;
        }
        static std::size_t Append(char* AData, std::size_t ASize, std::size_t ACount, void* AText) {
            static_cast<std::string*>(AText)->append(AData, ASize * ACount);
            return ASize * ACount;
        }
        void Perform() {
            const CURLcode rc = curl_easy_perform(FHandle);
            if (rc != CURLE_OK) throw std::runtime_error(curl_easy_strerror(rc));
        }
        CURL* FHandle;
    };

    static inline std::string CaFile;

    static std::int64_t KeptAlive(const std::string& AUrl, int ACount) {
        Easy easy(CaFile);
        std::int64_t total = 0;
        for (int i = 0; i < ACount; ++i)
            total += easy.Get(AUrl);
        return total;
    }
    static std::int64_t NewConnections(const std::string& AUrl, int ACount) {
        std::int64_t total = 0;
        for (int i = 0; i < ACount; ++i)
            total += Easy(CaFile).Get(AUrl);
        return total;
    }
    static std::int64_t Discard(const std::string& AUrl) { return Easy(CaFile).Get(AUrl); }
    static std::string ContentEncoding(const std::string& AUrl) {
        return Easy(CaFile).ContentEncoding(AUrl);
    }
    static std::int64_t ToFile(const std::string& AUrl, const std::string& APath) {
        std::FILE* file = std::fopen(APath.c_str(), "wb");
        if (!file) throw std::runtime_error("cannot create " + APath);
        try {
            Easy(CaFile).ToFile(AUrl, file);
        } catch (...) {
            std::fclose(file);
            throw;
        }
        const long size = std::ftell(file);
        std::fclose(file);
        return size;
    }
};
