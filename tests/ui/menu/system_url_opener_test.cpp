// The link opener hands only plain web addresses to the system's opener, as one argument of a directly
// started program.
#include <gtest/gtest.h>

#include <string>

#include "ui/menu/system_url_opener.h"

namespace gr::LumoUiFramework {
namespace {

TEST(SystemUrlOpener, OpensOnlyWebAddresses) {
    for (const char* ok : {"https://example.org/privacy", "http://example.org", "HTTPS://example.org/a?b=c"})
        EXPECT_TRUE(IsOpenableWebAddress(ok)) << ok;
    for (const char* bad :
         {"", "example.org", "file:///etc/passwd", "javascript:alert(1)", "-e https://x.org", "--help",
          "https://exa mple.org", "https://x.org/\n", "https://", "ftp://x.org"})
        EXPECT_FALSE(IsOpenableWebAddress(bad)) << bad;
}

TEST(SystemUrlOpener, StartsTheProgramDirectly) {
    // "true" stands in for the opener: it starts and exits, whatever its argument holds.
    SystemUrlOpener opener("true");
    EXPECT_TRUE(opener.OpenURL("https://example.org/a;b$(c)"));
    EXPECT_FALSE(opener.OpenURL("file:///tmp/x"));
    SystemUrlOpener missing("no-such-opener-program-here");
    EXPECT_FALSE(missing.OpenURL("https://example.org"));
}

}  // namespace
}  // namespace gr::LumoUiFramework
