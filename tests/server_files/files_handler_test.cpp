/*
 * Checks how request targets become served files, from the path check alone up to a running
 * server. A target first passes servedPath(), which yields a relative path or nothing; the handler
 * then finds that path in a folder or in a map held in memory. The folder tests share a scratch
 * tree with links leading in and out of it, so they cover escapes the text of a path can't show.
 * The last tests repeat the main cases over real HTTP, stepping a client's scheduler until the
 * answer arrives.
 */
#include "server/files/files_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/curl/curl_http_client.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "server/net/server_app.h"

namespace gr::server {
namespace {

namespace fs = std::filesystem;

TEST(ServedPath, RefusesEverythingThatCouldLeaveTheFolder) {
    struct Case {
        const char* target;
        std::optional<std::string> path;
    };
    // The query is cut off and percent codes are decoded before the segments are judged:
    // "%2e%2e/secret" is refused as "../secret", while "a%20b.txt" becomes "a b.txt". A bad code
    // such as "%zz", an encoded NUL or an empty remainder yields no path at all, never a repaired
    // one.
    const Case cases[] = {
        {"/files/promo/housead.png", "promo/housead.png"},
        {"/files/promo/moregames/lookup.json?id=1&entity=software", "promo/moregames/lookup.json"},
        {"/files/a%20b.txt", "a b.txt"},
        {"/files/../etc/passwd", std::nullopt},
        {"/files/promo/../../x", std::nullopt},
        {"/files/%2e%2e/secret", std::nullopt},
        {"/files/promo%2f..%2f..%2fx", std::nullopt},
        {"/files//etc/passwd", std::nullopt},
        {"/files/a//b", std::nullopt},
        {"/files/./a", std::nullopt},
        {"/files/.git/config", std::nullopt},
        {"/files/a\\..\\b", std::nullopt},
        {"/files/a%00.png", std::nullopt},
        {"/files/C:/x", std::nullopt},
        {"/files/a%zz", std::nullopt},
        {"/files/", std::nullopt},
        {"/other/a.png", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(servedPath(c.target), c.path) << c.target;
}

// Builds a fresh tree for each test: a "served" folder, with secret.txt beside it, outside what
// may be read. The handler is made last, once all files and links exist.
class FolderTest : public testing::Test {
protected:
    FolderTest() {
        // mkdtemp writes the real name over the X's in place, so it needs a writable string rather
        // than a literal.
        std::string pattern = (fs::temp_directory_path() / "gr-files-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "served" / "sub");
        write(root / "served" / "sub" / "a.json", R"({"a":1})");
        write(root / "served" / "pic.png", "\x89PNG....");
        write(root / "served" / "big.txt", std::string(2000, 'x'));
        write(root / "secret.txt", "outside");
        // Two links lead out, one straight to the secret and one to the parent folder; the third
        // points to a file inside. A check of the path's text passes all three, so only resolving
        // the links can tell them apart.
        fs::create_symlink(root / "secret.txt", root / "served" / "link.txt");
        fs::create_symlink(root, root / "served" / "up");
        fs::create_symlink(root / "served" / "sub" / "a.json", root / "served" / "inside.json");
        FilesSettings settings;
        // The limit lies between the small files and big.txt with its 2000 bytes, so that file
        // alone is too large.
        settings.maxFileBytes = 1000;
        handler = FilesHandler::fromFolder(root / "served", settings);
    }
    // remove_all deletes links without following them, so "up", which points back at the root,
    // causes no endless walk.
    ~FolderTest() override { fs::remove_all(root); }

    static void write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Sends one request straight to the handler, with no network. The callback writes to a local
    // variable, so the handler must answer before handle() returns; a later answer would write to
    // a variable that no longer exists.
    HttpResponse get(std::string target, std::string method = "GET") {
        HttpRequest r;
        r.method = std::move(method);
        r.target = std::move(target);
        std::optional<HttpResponse> out;
        handler->handle(r, [&](HttpResponse response) { out = std::move(response); });
        EXPECT_TRUE(out.has_value()) << "answered exactly once, at once";
        return out.value_or(HttpResponse{});
    }

    fs::path root;
    std::shared_ptr<FilesHandler> handler;
};

TEST_F(FolderTest, ServesFilesWithTheirTypes) {
    const HttpResponse json = get("/files/sub/a.json");
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.body, R"({"a":1})");
    EXPECT_EQ(json.contentType, "application/json");
    const HttpResponse png = get("/files/pic.png?v=2");
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.contentType, "image/png");
    EXPECT_EQ(get("/files/inside.json").status, 200) << "a link that stays inside is served";
    // HEAD gets the same status as GET, but no body.
    const HttpResponse head = get("/files/pic.png", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
}

TEST_F(FolderTest, RefusesEscapesMissingFilesOversizedFilesAndWrites) {
    struct Case {
        const char* target;
        const char* method;
        int status;
    };
    // The status tells the cause: 400 for a path refused by its text, 404 for what is missing, is
    // a folder or leads out through a link, 403 for a file over the limit, 405 for a method that
    // isn't for reading. A link that leads out thus looks the same as a missing file.
    const Case cases[] = {
        {"/files/link.txt", "GET", 404},      {"/files/up/secret.txt", "GET", 404},
        {"/files/../secret.txt", "GET", 400}, {"/files/%2e%2e/secret.txt", "GET", 400},
        {"/files/missing.png", "GET", 404},   {"/files/sub", "GET", 404},
        {"/files/big.txt", "GET", 403},       {"/files/sub/a.json", "POST", 405},
        {"/files/sub/a.json", "DELETE", 405},
    };
    for (const Case& c : cases) {
        const HttpResponse r = get(c.target, c.method);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
        // "outside" is the whole content of secret.txt, so finding it in any body, whatever the
        // status, means the file leaked.
        EXPECT_EQ(r.body.find("outside"), std::string::npos) << c.target;
    }
}

TEST(SampleFiles, HoldTheWholeSetAndServeFromMemory) {
    const auto files = sampleFiles();
    for (const char* name : {"promo/housead.png", "promo/moregames/list.json", "promo/moregames/lookup.json",
                             "promo/moregames/settings.txt", "promo/moregames/store/developer.html",
                             "promo/moregames/icons/hearts.png"})
        EXPECT_TRUE(files.contains(name)) << name;
    auto handler = FilesHandler::fromMemory(files);
    HttpRequest r;
    r.method = "GET";
    r.target = "/files/promo/housead.png";
    std::optional<HttpResponse> out;
    handler->handle(r, [&](HttpResponse response) { out = std::move(response); });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 200);
    EXPECT_EQ(out->body, files.at("promo/housead.png"));
    // Tidied up, this path would name a file that exists. It still gets 400, because a parent
    // segment is refused and not resolved, in memory just as in a folder.
    r.target = "/files/promo/../promo/housead.png";
    handler->handle(r, [&](HttpResponse response) { out = std::move(response); });
    EXPECT_EQ(out->status, 400);
}

// GET of a path on a server at port, through the HTTP client.
HttpClientResult fetchFrom(std::uint16_t port, const std::string& path) {
    Scheduler scheduler;
    Lifetime owner;
    CurlHttpClient http(scheduler);
    std::optional<HttpClientResult> got;
    HttpClientRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + path;
    http.send(owner, request, [&](HttpClientResult r) { got = std::move(r); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Nothing else steps this scheduler, so the loop must do so for the callback to run and fill
    // got. The step of 0.0 moves its clock no further; the real clock bounds the wait at ten
    // seconds.
    while (!got && std::chrono::steady_clock::now() < deadline) {
        scheduler.update(0.0);
        std::this_thread::yield();
    }
    // With no answer in time the caller gets a failed result, so its ok() check reports the
    // problem and the test doesn't hang.
    return got.value_or(HttpClientResult::failure(HttpErrorKind::Timeout, "no answer"));
}

// The embedded server serves the sample set over real HTTP, answered to the HTTP client.
TEST(EmbeddedServerFiles, ServesTheSampleSetOverHttp) {
    net::EmbeddedServer server;
    // start() returns an error if there is one, so nullopt means the server is listening and
    // port() can be used.
    ASSERT_EQ(server.start(), std::nullopt);
    auto fetch = [&](const std::string& path) { return fetchFrom(server.port(), path); };
    const HttpClientResult list = fetch("/files/promo/moregames/list.json");
    ASSERT_TRUE(list.ok()) << list.error.text();
    EXPECT_EQ(list.response->status, 200);
    EXPECT_EQ(list.response->header("content-type"), "application/json");
    EXPECT_EQ(list.response->body, sampleFiles().at("promo/moregames/list.json"));
    const HttpClientResult missing = fetch("/files/promo/none.png");
    // ok() says that an answer arrived, not that it was a good one: a 404 passes here, and the
    // status is checked on its own.
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.response->status, 404);
    const HttpClientResult escape = fetch("/files/%2e%2e/%2e%2e/etc/passwd");
    ASSERT_TRUE(escape.ok());
    // 400 and not 404: the path was refused before any file was looked up.
    EXPECT_EQ(escape.response->status, 400);
}

// A server given a folder serves that folder, not the sample set.
TEST_F(FolderTest, AServerGivenAFolderServesIt) {
    net::ServerSettings settings;
    settings.net.address = "127.0.0.1";
    // Port 0 lets the system pick a free one, so the real number has to be read from app.port()
    // after start().
    settings.net.port = 0;
    settings.net.threads = 1;
    settings.net.logConnections = false;
    settings.filesFolder = (root / "served").string();
    settings.identity = net::UserIdentity::NamedByClient;
    RecordingLogger log;
    net::ServerApp app(settings, log);
    ASSERT_EQ(app.start(), std::nullopt);
    const HttpClientResult own = fetchFrom(app.port(), "/files/sub/a.json");
    ASSERT_TRUE(own.ok()) << own.error.text();
    EXPECT_EQ(own.response->status, 200);
    EXPECT_EQ(own.response->body, R"({"a":1})");
    // This name is in the sample set but not in the folder. A 404 shows that the server doesn't
    // fall back to the samples.
    const HttpClientResult sample = fetchFrom(app.port(), "/files/promo/housead.png");
    ASSERT_TRUE(sample.ok());
    EXPECT_EQ(sample.response->status, 404);
    // The link to the parent folder is refused through the whole server too, with the same 404 the
    // handler gives on its own.
    const HttpClientResult escape = fetchFrom(app.port(), "/files/up/secret.txt");
    ASSERT_TRUE(escape.ok());
    EXPECT_EQ(escape.response->status, 404);
}

}  // namespace
}  // namespace gr::server
