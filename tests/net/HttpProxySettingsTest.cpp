// Proxy settings: copying, defaults, and which requests the proxy itself
// serves (and may see the proxy's credentials in).
#include "clHttpProxy.h"
#include "clUriUtils.h"

#include <gtest/gtest.h>

TEST(HttpProxySettings, AssignAndClear) {
    TclHttpProxySettings a;
    a.SetServer(u"proxy.test");
    a.SetPort(3128);
    a.SetUserName(u"u");
    a.SetPassword(u"p");
    a.SetAuthorizationType(atBasic);
    TclHttpProxySettings b;
    b.Assign(&a);
    EXPECT_EQ(b.GetServer(), u"proxy.test");
    EXPECT_EQ(b.GetPort(), 3128);
    EXPECT_EQ(b.GetUserName(), u"u");
    EXPECT_EQ(b.GetPassword(), u"p");
    EXPECT_EQ(b.GetAuthorizationType(), atBasic);
    b.Clear();
    EXPECT_EQ(b.GetServer(), u"");
    EXPECT_EQ(b.GetPort(), 8080);
    EXPECT_EQ(b.GetAuthorizationType(), atAutoDetect);
}

// An https request travels through a tunnel to the origin: it must never
// carry the proxy's credentials, so the proxy serves plain http only.
TEST(HttpProxySettings, ServesOnlyPlainHttpRequests) {
    TclHttpProxySettings settings;
    TclUrlParser http, https;
    http.Parse(u"http://example.test/a");
    https.Parse(u"https://example.test/a");
    EXPECT_FALSE(settings.ServesRequestsFor(http));
    settings.SetServer(u"127.0.0.1");
    EXPECT_TRUE(settings.ServesRequestsFor(http));
    EXPECT_FALSE(settings.ServesRequestsFor(https));
}
