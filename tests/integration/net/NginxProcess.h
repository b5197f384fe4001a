// nginx run for one test: in the foreground, with its pid file, logs and
// temporary folders in a folder of its own, stopped when the object goes
// away. The caller gives what goes inside the http block (its servers).
#pragma once

#include "PeerProcess.h"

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
