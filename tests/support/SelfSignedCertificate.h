// A self-signed certificate for localhost and 127.0.0.1, made with the
// openssl command for servers whose certificate is not what a test checks.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

class SelfSignedCertificate {
public:
    SelfSignedCertificate() {
        int status = 0;
        testing_support::RunCommand(
            "cd '" + FDir.Path() +
                "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
                " -nodes -keyout key.pem -out cert.pem -subj /CN=localhost -days 2"
                " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 2>&1",
            &status);
        EXPECT_EQ(status, 0);
    }
    std::string Cert() const { return FDir.File("cert.pem"); }
    std::string Key() const { return FDir.File("key.pem"); }

private:
    testing_support::TempDir FDir;
};
