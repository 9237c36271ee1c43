// The link opener hands only plain web addresses to the system's opener, as one argument of a directly
// started program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

// A stand-in opener that writes down how many arguments it got and the first one: an address full of shell
// syntax must arrive as one argument, unchanged, and none of its commands may run.
TEST(SystemUrlOpener, TheAddressIsOneArgumentNoShellReads) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("url-opener-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path opener = dir / "opener";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args\"\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    const std::string marker = (dir / "ran").string();
    const std::string url =
        "https://example.org/a;touch%20" + marker + "?q=$(touch%20" + marker + ")&r=`id`|x";
    ASSERT_TRUE(IsOpenableWebAddress(url));
    SystemUrlOpener systemOpener(opener.string());
    ASSERT_TRUE(systemOpener.OpenURL(url));
    // Every child of this process is waited for, the opener among them.
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0) {
    }
    std::ifstream in(dir / "args");
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(marker));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gr::LumoUiFramework
