/*
 * Feeds fixed texts to the more-games readers and compares the ids, icons and links they return;
 * no network, clock or store is involved. The store page, the lookup answer and the own-server
 * list all end in an MG_ReadResult with two ordered lists, icons and links, keyed by game id.
 * Unusable documents are told apart from single bad games: the former make the result fail, the
 * latter are skipped. Further tests cover the settings text, the ordering it asks for and the
 * cached form of a list, and the last runs the readers over the server's own sample files.
 */
#include "promo/more_games_readers.h"

#include <gtest/gtest.h>

namespace gr {
namespace {

// Keeps the order and any repeated ids, so expected and actual lists can be compared entry by
// entry.
MG_List games(std::initializer_list<std::pair<const char*, const char*>> entries) {
    MG_List out;
    for (const auto& [k, v] : entries) out.emplace_back(k, v);
    return out;
}

std::vector<std::string> ids(const MG_List& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry.first);
    return out;
}

// A developer page in the store's markup: cover pictures, each followed by its title link.
constexpr std::string_view kStorePage = R"(<html><body>
<div class="card"><img data-cover-small="//img.store.test/aaa=w80-h80" alt="">
 <a class="title" href="/store/apps/details?id=org.pub.solitaire">Solitaire</a></div>
<div class="card"><img data-cover-small="https://img.store.test/bbb=w80-h80">
 <a class="title" href="/store/apps/details?id=org.pub.chess">Chess</a></div>
<div class="card"><img data-cover-small="//img.store.test/ccc=w80">
 <a class="title" href="/store/apps/details?id=org.pub.go">Go</a></div>
</body></html>)";

// Everything from the "=" of a cover address on is replaced: "=w80-h80" becomes "=w160" for the
// asked size of 160. Links start with a slash on the page and get the host passed as the last
// argument.
TEST(StorePageReader, ReadsIconsIdsAndLinksInPageOrder) {
    const MG_ReadResult r = readStorePage(kStorePage, 10, 160, "https://store.test");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(ids(r.icons), (std::vector<std::string>{"org.pub.solitaire", "org.pub.chess", "org.pub.go"}));
    // A protocol-relative icon gets "http:"; every icon gets the asked size.
    EXPECT_EQ(r.icons[0].second, "http://img.store.test/aaa=w160");
    EXPECT_EQ(r.icons[1].second, "https://img.store.test/bbb=w160");
    EXPECT_EQ(*findGame(r.links, "org.pub.chess"), "https://store.test/store/apps/details?id=org.pub.chess");
}

TEST(StorePageReader, StopsAtTheLimitAndAtBrokenMarkup) {
    // Three cards and a limit of 2: reading ends after the second card, and that is not an error.
    EXPECT_EQ(readStorePage(kStorePage, 2, 160, "https://s").icons.size(), 2u);
    struct Case {
        const char* name;
        std::string_view page;
        std::size_t games;
    };
    // Broken markup ends or skips a game but does not fail the page. In "second cut off" the first
    // game is complete and is kept, while the second has no size mark or link and is dropped.
    const Case cases[] = {
        {"no cover", "<html>nothing here</html>", 0},
        {"cover without size mark", R"(<img data-cover-small="//x/a"> details?id=a")", 0},
        {"cover without link", R"(<img data-cover-small="//x/a=w1">)", 0},
        {"link without closing quote", R"(<img data-cover-small="//x/a=w1"> details?id=abc)", 0},
        {"second cut off",
         R"(<i data-cover-small="//x/a=w1"><a href="details?id=one"></a><i data-cover-small="//x/b)", 1},
        {"repeated id counted once", R"(<i data-cover-small="//x/a=w1"><a href="details?id=one"></a>
                                         <i data-cover-small="//x/b=w1"><a href="details?id=one"></a>)",
         1},
        {"empty id skipped", R"(<i data-cover-small="//x/a=w1"><a href="details?id="></a>)", 0},
    };
    for (const Case& c : cases) {
        const MG_ReadResult r = readStorePage(c.page, 10, 160, "https://s");
        EXPECT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(r.icons.size(), c.games) << c.name;
        // A game enters both lists or neither, so an icon on this page always has its link.
        EXPECT_EQ(r.icons.size(), r.links.size()) << c.name;
    }
    // One byte over the limit is refused outright instead of being read in part.
    EXPECT_FALSE(readStorePage(std::string(kMaxStorePageBytes + 1, 'x'), 10, 160, "https://s").ok());
}

// Mixes in an artist entry, which has no bundleId, and a game whose bundleId is blank; neither may
// become a game.
constexpr std::string_view kLookup = R"({"resultCount":3,"results":[
 {"wrapperType":"artist","artistName":"Publisher"},
 {"bundleId":"org.pub.a","artworkUrl100":"https://img.test/a/100x100bb.jpg","trackViewUrl":"https://apps.test/a"},
 {"bundleId":"","artworkUrl100":"https://img.test/x/100x100bb.jpg","trackViewUrl":"https://apps.test/x"},
 {"bundleId":"org.pub.b","artworkUrl100":"https://img.test/b/100x100bb.png","trackViewUrl":"https://apps.test/b"}]})";

TEST(LookupReader, SkipsThePublisherAndGamesWithoutABundle) {
    const MG_ReadResult r = readLookupAnswer(kLookup, 10, 160);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(ids(r.icons), (std::vector<std::string>{"org.pub.a", "org.pub.b"}));
    // Both numbers in "100x100bb" are replaced by the asked size, and the rest of the name,
    // extension included, stays.
    EXPECT_EQ(r.icons[0].second, "https://img.test/a/160x160bb.jpg");
    EXPECT_EQ(*findGame(r.links, "org.pub.b"), "https://apps.test/b");
    // The limit counts accepted games, not elements: the artist comes first, yet a limit of 1
    // still yields one game.
    EXPECT_EQ(readLookupAnswer(kLookup, 1, 160).icons.size(), 1u);
}

TEST(LookupReader, RefusesDocumentsThatAreNotAnswers) {
    // Covers text that is not JSON, a top level or "results" of the wrong type, a missing
    // "results" and a document cut off midway.
    for (std::string_view bad : {"", "not json", "[1,2]", R"({"results":{}})", R"({"other":[]})",
                                 R"({"results":[{"bundleId":"a")"}) {
        EXPECT_FALSE(readLookupAnswer(bad, 10, 160).ok()) << bad;
    }
    // Elements of the wrong shape are skipped, not fatal.
    const MG_ReadResult r = readLookupAnswer(
        R"({"results":[{},7,"x",{"bundleId":5},{"bundleId":"ok","artworkUrl100":"http://i/1"}]})", 10, 160);
    ASSERT_TRUE(r.ok());
    // Of five elements only the last has a text bundleId. It is taken although it has no store
    // link and its artwork address has no size to replace.
    EXPECT_EQ(ids(r.icons), (std::vector<std::string>{"ok"}));
}

TEST(OwnServerReader, TakesRelativeIconsFromTheListsFolder) {
    const std::string_view list = R"({"games":[
      {"bundleid":"org.pub.a","icon":"icons/a.png","path":"https://store.test/a"},
      {"bundleid":"org.pub.b","icon":"/icons/b.png","path":"https://store.test/b"},
      {"bundleid":"org.pub.c","icon":"https://cdn.test/c.png","path":"https://store.test/c"},
      {"bundleid":"org.pub.d","path":"https://store.test/d"}]})";
    // The list's own address is the base for icons. Its folder is ".../files/moregames/", and
    // "/icons/b.png" is placed there as well despite the leading slash, not at the root of the
    // server. Only a full address such as c's is left as it is.
    const MG_ReadResult r = readOwnServerList(list, 10, "http://127.0.0.1:7000/files/moregames/list.json");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.icons.size(), 3u) << "a game without an icon cannot be shown";
    EXPECT_EQ(r.icons[0].second, "http://127.0.0.1:7000/files/moregames/icons/a.png");
    EXPECT_EQ(r.icons[1].second, "http://127.0.0.1:7000/files/moregames/icons/b.png");
    EXPECT_EQ(r.icons[2].second, "https://cdn.test/c.png");
    EXPECT_EQ(*findGame(r.links, "org.pub.c"), "https://store.test/c");
    for (std::string_view bad : {"", "{", R"({"games":3})", "[]", R"({"gamez":[]})"})
        EXPECT_FALSE(readOwnServerList(bad, 10, "http://h/l.json").ok()) << bad;
}

TEST(MoreGamesSettings, ReadsSortedListBadgeButtonAndBubbles) {
    // The text mixes "\r\n" with "\n", has a blank line and names org.pub.b twice; the line ends
    // and the blank must not reach the ids, and the repeat is dropped with its first place kept.
    const auto s = parseMoreGamesSettings(
        "// sort order\r\norg.pub.b\n\norg.pub.a\norg.pub.b\n// badge\nshow\n// button icon\norg.pub.a\n"
        "// bubble\nx\ny\n");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->SortedList, (std::vector<std::string>{"org.pub.b", "org.pub.a"}));
    EXPECT_TRUE(s->ShowBadge);
    EXPECT_EQ(s->ButtonIconID, "org.pub.a");
    EXPECT_EQ(s->BubbleList, (std::vector<std::string>{"x", "y"}));
    // The header is recognised without a space and with a capital letter. The lines under an
    // unknown header belong to no section, so "foo" does not end up in SortedList.
    const auto hidden = parseMoreGamesSettings("//Badge\nhide\n// other\nfoo\n");
    ASSERT_TRUE(hidden.has_value());
    EXPECT_FALSE(hidden->ShowBadge);
    EXPECT_TRUE(hidden->SortedList.empty());
    EXPECT_FALSE(parseMoreGamesSettings(std::string(kMaxSettingsBytes + 1, 'a')).has_value());
}

TEST(MoreGamesOrder, SortedNamesFirstThenTheRestInTheirOrder) {
    const MG_List list = games({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    struct Case {
        std::vector<std::string> sorted;
        std::vector<std::string> expected;
    };
    // "zz" is not in the list and adds nothing, the second "d" does not add the game again, and an
    // empty order leaves the list as it was.
    const Case cases[] = {
        {{"c", "a"}, {"c", "a", "b", "d"}},
        {{"zz", "d", "d"}, {"d", "a", "b", "c"}},
        {{}, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(orderBySortedList(list, c.sorted)), c.expected);
    // The value has to move along with its id when c goes to the front.
    EXPECT_EQ(*findGame(orderBySortedList(list, {"c"}), "c"), "3");
}

TEST(MoreGamesCache, RoundTripsAndReadsBrokenTextAsEmpty) {
    // The quote in the third id has to be escaped on writing, or the text would not read back.
    const MG_List list = games({{"org.a", "http://i/a"}, {"org.b", ""}, {"x\"y", "v"}});
    EXPECT_EQ(readCachedList(writeCachedList(list), 10), list);
    // The limit is applied on reading, so a longer list cached earlier is cut to the current
    // limit.
    EXPECT_EQ(readCachedList(writeCachedList(list), 2).size(), 2u);
    // Unlike the other readers this one has no error to return: an unusable cache is the same as
    // having none.
    for (std::string_view bad : {"", "{", "[]", R"({"games":"x"})"})
        EXPECT_TRUE(readCachedList(bad, 10).empty());
}

}  // namespace
}  // namespace gr

#include "server/files/files_handler.h"

namespace gr {
namespace {

// The documents the server ships read as the sources expect.
TEST(SampleDocuments, EachSourceReadsItsSample) {
    // Maps a path below "/files/" to the file's contents; at() throws if a sample has been renamed
    // or removed.
    const auto files = server::sampleFiles();
    const MG_ReadResult page =
        readStorePage(files.at("promo/moregames/store/developer.html"), 10, 160, "https://s");
    EXPECT_EQ(page.icons.size(), 3u);
    const MG_ReadResult lookup = readLookupAnswer(files.at("promo/moregames/lookup.json"), 10, 160);
    EXPECT_EQ(lookup.icons.size(), 3u) << lookup.error;
    const MG_ReadResult own = readOwnServerList(files.at("promo/moregames/list.json"), 10,
                                                "http://127.0.0.1:1/files/promo/moregames/list.json");
    ASSERT_EQ(own.icons.size(), 5u) << own.error;
    for (const auto& [id, icon] : own.icons) {
        const std::string served = icon.substr(icon.find("/files/") + 7);
        EXPECT_TRUE(files.contains(served)) << id << " " << icon;
    }
    const auto settings = parseMoreGamesSettings(files.at("promo/moregames/settings.txt"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->SortedList, (std::vector<std::string>{"org.ginrummy.hearts", "org.ginrummy.spades"}));
    EXPECT_TRUE(settings->ShowBadge);
}

}  // namespace
}  // namespace gr
