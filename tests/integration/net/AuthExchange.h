// The authorization loop of an HTTP client, as small as a test needs: GET a
// path, and while the server answers 401, ask the registry for an answer to
// its challenges and send the request again with it (on a new connection
// when the answer says so).
#pragma once

#include "RtlString.h"

#include <string>
#include <vector>

struct TAuthExchange {
    int Status = 0;
    std::string Body;
    // The Authorization values sent, in order.
    std::vector<String> Sent;
    // The challenges of the last 401.
    std::vector<String> Challenges;
};

// GETs http://localhost:<port><path> from 127.0.0.1:<port>; `context` is the
// requesting client's identity (the exchange itself when null). At most
// `rounds` answers are sent. With `onlyScheme`, the other challenges are
// hidden from the registry, as if the server had offered only that one.
TAuthExchange AuthorizedGet(int port, const std::string& path, StringView user, StringView password,
                            const void* context = nullptr, int rounds = 4,
                            StringView onlyScheme = {});
