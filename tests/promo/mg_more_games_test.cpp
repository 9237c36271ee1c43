/*
 * Runs the more-games module against scripted HTTP answers, an in-memory store and a scratch icon
 * folder. Tests set the options and answers, make a module, start it and call run() so that the
 * list, the settings and the icons arrive; the results come back through the shared events, the
 * logs and the module's own data. A second module over the same store and folder plays the next
 * launch of the app, which is how the caches are tested. The icon cache is also tested by itself,
 * with ids that would be awkward as file names.
 */
#include "promo/mg_more_games.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/scheduler.h"
#include "platform/store/map_preference_store.h"
#include "promo/promo_pictures.h"
#include "promo_fakes.h"

namespace gr {
namespace {

namespace fs = std::filesystem;
using testing_promo::picBytes;

constexpr const char* kList = "http://127.0.0.1:9/files/moregames/list.json";
constexpr const char* kSettings = "http://127.0.0.1:9/files/moregames/settings.txt";

std::string listOf(std::initializer_list<const char*> ids) {
    std::string out = R"({"games":[)";
    bool first = true;
    for (const char* id : ids) {
        if (!first) out += ",";
        first = false;
        out += R"({"bundleid":")" + std::string(id) + R"(","icon":"icons/)" + id +
               R"(.png","path":"https://store.test/)" + id + R"("})";
    }
    return out + "]}";
}

// The absolute form of the relative icon in listOf(), resolved against the folder of kList. If
// either changes, this has to follow or the scripted icons go unrequested.
std::string iconUrl(const std::string& id) {
    return "http://127.0.0.1:9/files/moregames/icons/" + id + ".png";
}

class MoreGamesTest : public testing::Test {
protected:
    MoreGamesTest() {
        // The cache folder is a child of the scratch folder, so the destructor removes its parent
        // to leave nothing behind.
        folder = testing_promo::makeScratchFolder("gr-mg") / "MoreGames";
        options.source = MG_Source::OwnServer;
        options.DeveloperID = kList;
        options.iconFolder = folder;
        // Subscribed once for the whole fixture, so reports from successive modules add up in
        // iconReports and the latest one replaces lastReport.
        events.onLoadIconComplete.subscribe(owner, [this](const MG_Data& d) {
            ++iconReports;
            lastReport = d;
        });
        events.onSettingsReadComplete.subscribe(
            owner, [this](bool badge, const std::string& icon, const std::vector<std::string>&) {
                settingsBadge = badge;
                settingsIcon = icon;
            });
    }
    ~MoreGamesTest() override { fs::remove_all(folder.parent_path()); }

    // Modules made by one test share the store, the icon folder and the events, so a later one
    // finds what an earlier one cached.
    std::unique_ptr<MG_MoreGames> makeModule() {
        return std::make_unique<MG_MoreGames>(
            MG_Services{http, store, decoder, pictures, events,
                        [this](std::string_view l) { logs.emplace_back(l); }},
            options);
    }
    // Pictures are square; tests tell a cached icon from a fresh one by giving the fresh one a
    // size other than 8.
    void answerIcons(std::initializer_list<const char*> ids, int size = 8) {
        for (const char* id : ids) http.answer(iconUrl(id), 200, picBytes(size, size));
    }
    // No time passes in these fifty updates; they give each stage, from list to icons to report, a
    // turn to finish and start the next.
    void run() {
        for (int i = 0; i < 50; ++i) scheduler.update(0.0);
    }
    // Matches whole lines, so the two spaces after "from:" in the icon errors matter.
    bool logged(std::string_view line) const {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }
    static std::vector<std::string> ids(const MG_List& list) {
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(e.first);
        return out;
    }

    fs::path folder;
    Scheduler scheduler;
    ScriptedHttpClient http{scheduler};
    MemoryPreferenceStore store;
    testing_promo::TextPictureDecoder decoder;
    PromoPictures pictures;
    MG_Events events;
    MG_Options options;
    // Holds both subscriptions. Declared after events, it is destroyed while events still exists.
    Lifetime owner;
    std::vector<std::string> logs;
    int iconReports = 0;
    MG_Data lastReport;
    bool settingsBadge = false;
    std::string settingsIcon;
};

TEST_F(MoreGamesTest, ReadsTheListLoadsIconsAndCachesBoth) {
    http.answer(kList, 200, listOf({"a", "b"}));
    answerIcons({"a", "b"});
    auto mg = makeModule();
    mg->Start();
    run();
    EXPECT_TRUE(logged(std::string("MG_MoreGames ") + kList));
    EXPECT_TRUE(logged(std::string("MG_MoreGames DeveloperUrl ") + kList));
    // Two icons, one report: it comes when the batch is done, not for each download.
    ASSERT_EQ(iconReports, 1);
    EXPECT_EQ(ids(lastReport.IconsPath), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(lastReport.IconsSprite.size(), 2u);
    const Image* icon = pictures.picture(lastReport.IconsSprite.at("a"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 8);
    EXPECT_EQ(*findGame(lastReport.GameStoreLink, "b"), "https://store.test/b");
    // Ids with icons and ids with links are cached under separate keys; the limit of 10 is high
    // enough not to hide extra entries.
    EXPECT_EQ(readCachedList(store.getString("hostMG_MoreGamesIds"), 10).size(), 2u);
    EXPECT_EQ(readCachedList(store.getString("hostMG_MoreGamesLink"), 10).size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(MG_IconCache(folder).pathFor("a")));
}

// The next run cannot reach the server: the games and the icons of the last run are what it shows.
TEST_F(MoreGamesTest, AFailedReadKeepsTheCachedListsAndIcons) {
    http.answer(kList, 200, listOf({"a", "b"}));
    answerIcons({"a", "b"});
    {
        // The scope destroys the first module before the next one is made, so only one at a time
        // answers the shared events.
        auto first = makeModule();
        first->Start();
        run();
    }
    // Kept to show later that a failed read leaves the stored text exactly as it was.
    const std::string cachedIds = store.getString("hostMG_MoreGamesIds");
    ASSERT_EQ(readCachedList(cachedIds, 10).size(), 2u);
    struct Case {
        const char* name;
        std::function<void(ScriptedHttpClient&)> script;
    };
    // A well-formed list without games counts as a failure too, otherwise it would wipe the cache.
    // The oversized body is one byte over kMaxGameListBytes.
    const Case cases[] = {
        {"no network", [](ScriptedHttpClient&) {}},
        {"server error", [](ScriptedHttpClient& h) { h.answer(kList, 500, "oops"); }},
        {"malformed list", [](ScriptedHttpClient& h) { h.answer(kList, 200, R"({"games":[)"); }},
        {"empty list", [](ScriptedHttpClient& h) { h.answer(kList, 200, R"({"games":[]})"); }},
        {"oversized list",
         [](ScriptedHttpClient& h) { h.answer(kList, 200, std::string(kMaxGameListBytes + 1, ' ')); }},
    };
    for (const Case& c : cases) {
        http.clearAnswers();
        c.script(http);
        iconReports = 0;
        auto mg = makeModule();
        // An optional tells a callback that reported false from one that was never called.
        std::optional<bool> result;
        mg->Start();
        run();
        // Start() has already read once by itself; this second read is asked for through the
        // events to get at its result.
        events.ReadStoreData([&](bool ok) { result = ok; }, true);
        run();
        EXPECT_EQ(result, std::optional<bool>(false)) << c.name;
        EXPECT_TRUE(logged(std::string("Can not connect to ") + kList)) << c.name;
        EXPECT_EQ(store.getString("hostMG_MoreGamesIds"), cachedIds) << c.name;
        EXPECT_EQ(ids(mg->GamesData().IconsPath), (std::vector<std::string>{"a", "b"})) << c.name;
        // Icons come back from their files although every download fails.
        EXPECT_GE(iconReports, 1) << c.name;
        EXPECT_EQ(lastReport.IconsSprite.size(), 2u) << c.name;
    }
}

TEST_F(MoreGamesTest, BadIconsAreSkippedAndKeepTheirCachedFile) {
    http.answer(kList, 200, listOf({"a", "b", "c"}));
    answerIcons({"a", "b", "c"});
    {
        auto first = makeModule();
        first->Start();
        run();
    }
    const fs::path fileOfB = MG_IconCache(folder).pathFor("b");
    const auto sizeBefore = fs::file_size(fileOfB);
    // Now b's icon is malformed, c's is too large a picture; a has a fresh icon.
    http.clearAnswers();
    // "d" is new and has neither a scripted icon nor a cached file, so unlike b and c it has
    // nothing to fall back on.
    http.answer(kList, 200, listOf({"a", "b", "c", "d"}));
    http.answer(iconUrl("a"), 200, picBytes(16, 16));
    http.answer(iconUrl("b"), 200, "<html>not a picture</html>");
    http.answer(iconUrl("c"), 200, picBytes(5000, 5000));
    auto mg = makeModule();
    mg->Start();
    run();
    // One report from each module: failed icons do not hold back the report of the others.
    ASSERT_EQ(iconReports, 2);
    EXPECT_TRUE(logged("Error on load game icon from:  " + iconUrl("b")));
    EXPECT_TRUE(logged("Error on load game icon from:  " + iconUrl("c")));
    EXPECT_TRUE(logged("Error on load game icon from:  " + iconUrl("d")));
    EXPECT_EQ(fs::file_size(fileOfB), sizeBefore) << "a refused download never replaces the cached icon";
    // 16 is the fresh download, while the 8 of b and c below is the size cached by the first
    // module.
    EXPECT_EQ(pictures.picture(lastReport.IconsSprite.at("a"))->width, 16);
    EXPECT_EQ(pictures.picture(lastReport.IconsSprite.at("b"))->width, 8);
    EXPECT_EQ(pictures.picture(lastReport.IconsSprite.at("c"))->width, 8);
    EXPECT_FALSE(lastReport.IconsSprite.contains("d"));
}

TEST_F(MoreGamesTest, SettingsOrderTheGamesAndFallBackToTheirCache) {
    options.settingsUrl = kSettings;
    // Lines starting with "//" open a section: the order is c then a, the badge is shown and the
    // button takes c's icon.
    http.answer(kSettings, 200, "// sort\nc\na\n// badge\nshow\n// button\nc\n");
    http.answer(kList, 200, listOf({"a", "b", "c"}));
    answerIcons({"a", "b", "c"});
    {
        auto first = makeModule();
        first->Start();
        run();
    }
    // c and a come first as the settings ask; b is not named there and follows. Icons and links
    // must be ordered alike.
    EXPECT_EQ(ids(lastReport.IconsPath), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(ids(lastReport.GameStoreLink), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_TRUE(settingsBadge);
    EXPECT_EQ(settingsIcon, "c");
    // Offline: the stored settings still order the cached games.
    http.clearAnswers();
    // Cleared so that a true further down can only come from the second module.
    settingsBadge = false;
    auto mg = makeModule();
    mg->Start();
    run();
    EXPECT_TRUE(logged(std::string("Can not connect to ") + kSettings));
    EXPECT_TRUE(logged("Trying to read local cache"));
    EXPECT_TRUE(settingsBadge);
    EXPECT_EQ(ids(mg->GamesData().IconsPath), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(MoreGamesTest, AReadWhileOneRunsIsSkipped) {
    http.answer(kList, 200, listOf({"a"}));
    answerIcons({"a"});
    // Start() must not read by itself, or that read would already be running when the first
    // ReadPage() is called.
    options.ReadOnStart = false;
    auto mg = makeModule();
    mg->Start();
    // Holding back the answer keeps the first read running while the second is asked for.
    http.setHolding(true);
    std::vector<bool> results;
    mg->ReadPage([&](bool ok) { results.push_back(ok); });
    mg->ReadPage([&](bool ok) { results.push_back(ok); });
    EXPECT_TRUE(logged("CheckGoogleStore did not process"));
    EXPECT_EQ(http.requestsTo(kList), 1u);
    http.setHolding(false);
    http.release();
    run();
    // Results are in order of completion: the second read is refused at once with false, and the
    // first ends with true after the release.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

TEST_F(MoreGamesTest, EachSourceReadsItsOwnAddress) {
    struct Case {
        MG_Source source;
        BaseGoogleLink link;
        std::string url;
    };
    const Case cases[] = {
        {MG_Source::GooglePlayStore, BaseGoogleLink::dev, "https://store.test/store/apps/dev?id=Pub"},
        {MG_Source::GooglePlayStore, BaseGoogleLink::developer,
         "https://store.test/store/apps/developer?id=Pub"},
        {MG_Source::Itunes, BaseGoogleLink::dev,
         "https://lookup.test/lookup?id=Pub&entity=software&limit=10"},
    };
    for (const Case& c : cases) {
        options.source = c.source;
        options.baseGoogleLink = c.link;
        options.DeveloperID = "Pub";
        options.storeHost = "https://store.test";
        options.lookupUrl = "https://lookup.test/lookup";
        auto mg = makeModule();
        // The address is ready on construction, so the module is never started and nothing is
        // requested.
        EXPECT_EQ(mg->developerUrl(), c.url);
        // The key starts with the source's platform, so lists cached for different platforms do
        // not overwrite each other.
        EXPECT_EQ(mg->idsKey(), std::string(MG_Platform(c.source)) + "MG_MoreGamesIds");
    }
}

TEST(MoreGamesIconCache, IdsFromTheNetworkStayInsideTheFolder) {
    const fs::path root = testing_promo::makeScratchFolder("gr-mgc");
    // With an empty root the cache path would turn relative and files would land in the working
    // directory.
    ASSERT_FALSE(root.empty());
    const MG_IconCache cache(root / "MoreGames");
    // Chosen to collide or climb: replacing the slash by an underscore would turn "a/b" into
    // "a_b", and "A" and "a" differ only in case.
    const std::vector<std::string> ids = {"../escape", "a/b", "a_b", "/etc/passwd", "..", "",
                                          "a\\b",      "A",   "a"};
    std::set<std::string> names;
    for (const std::string& id : ids) {
        const fs::path p = cache.pathFor(id);
        EXPECT_EQ(p.parent_path(), root / "MoreGames") << id;
        names.insert(p.filename().string());
        ASSERT_TRUE(cache.save(id, "bytes of " + id)) << id;
    }
    EXPECT_EQ(names.size(), ids.size()) << "no two ids share a file";
    // Loaded after all the saves, so two ids sharing a file would show up as one returning the
    // other's bytes.
    for (const std::string& id : ids) EXPECT_EQ(cache.load(id, 1000), "bytes of " + id) << id;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, ids.size()) << "nothing was written outside the cache folder";
    // "bytes of a" is 10 bytes long, over the limit of 3.
    EXPECT_FALSE(cache.load("a", 3).has_value()) << "a file over the limit is not read";
    fs::remove_all(root);
}

}  // namespace
}  // namespace gr
