/*
 * Guards the text keys, the language codes and the built-in translation table against drifting
 * apart. The name list above the tests is a second, hand-kept copy of the key enumeration, and its
 * order fixes the numeric values. The first tests compare enumeration and names; the fixture then
 * loads the built-in table and checks that it is complete, has no stray rows, and holds texts that
 * can be joined with names and numbers. Adding a key therefore means changing the enumeration, the
 * list here and the table in each language together.
 */
#include "app/lkeys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/localization_data.h"
#include "platform/localization.h"

namespace gr {
namespace {

// The key list in table order; a key's value is its index here.
// clang-format off
constexpr std::array<std::string_view, 224> kExpectedNames = {
    "TITLE", "ABOUT", "UPDATEPROFILE", "SAVE", "CANCEL", "ENTERTHEGUESTNAME", "INVITEFRIENDS", "INVITEALL",
    "LOGINWITHFACEBOOK", "LOGINASGUEST", "SUBMIT", "INVITESELECTED", "SETTINGS", "MUSIC", "SFX",
    "GAMERULES", "PRIVACYPOLICY", "HOWTOPLAY", "TERMSOFUSE", "FRIENDS", "ALERT", "CHOOSESUITABLEAVATAR",
    "OK", "PLAYERNAMEERROR", "QUIT", "QUITCONFIRMATION", "PLEASEWAIT", "SWITCHTOFB", "SWITCH",
    "SELECTATLEASETONEFRIEND", "INVITEFAILED", "UPDATEGAME", "UPDATE", "LOGGINGINTOFB",
    "SOMETHINGWENTWRONG", "SUCCESS", "ACCOUNTLINKSUCCESS", "INVALIDFBLOGIN", "ACCOUNTCLAIMED",
    "ACCOUNTALREADYLINKED", "LOGGINGIN", "FETCHINGUSERDATA", "LOGINFAILED", "NETWORKERROR", "CONNECTFAILED",
    "GETFRIENDLISTFAILED", "FETCHINGFRIENDS", "LEVEL", "PLAYERSTATS", "CONTACTUS", "GAMEPAUSED", "RESUME",
    "STORE", "FETCHINGLEADERBOARD", "GETLEADERBOARDFAILED", "WEEKLY", "GLOBAL", "PLAYER", "TWO", "QUEST",
    "THREE", "MOREGAMES", "REWARD", "COMPLETED", "CONTINUE", "SHARE", "RERTY", "CONGRATS", "YOUGOT",
    "COINS", "NOADSTOSHOW", "ISONLINE", "WENTOFFILINE", "CLOSE", "FREECOINS", "ACCEPT", "REJECT",
    "SENDINGFREIENDREQUEST", "ACCEPTEDREQUEST", "REJECTEDREQUEST", "NOTENOUGHCOINS", "CHANCETOEARNCOINS",
    "GET", "LATER", "NONET", "CHECKCONNECTION", "PING", "FACEBOOKPAGE", "LOGOUT", "AREYOUSURETOLOGOUT",
    "SENTFRIENDREQUESTTO", "INVITESENT", "ONLINE", "OFFLINE", "INVITE", "NEXTFREETURN", "NOFRIENDS",
    "LOCALNOTIFICATIONMESSAGE", "ACHIEVEMENTUNLOCKED", "NEWS", "FETCHINGNEWS", "NONEWS",
    "RECEIVEDFREECOINS", "AWESOME", "QUITTINGGAME", "YOU", "CHALLENGE", "SENTGAMECHALLENGE", "JOIN",
    "JOININGTHEGAME", "GAMESPLAYED", "RATEUSREQUEST", "RATENOW", "NOTLOGGEDINMESSAGE", "CHECKOUTNEWGAME",
    "LEADERBOARD", "SINGLE", "PLAYERS", "MODE", "TAPHERETOSPREAD", "DISCARDACARD", "TAKEACARD", "YOURTURN",
    "OPPNTTURN", "KNOCK", "PENALTY", "TABLETYPE", "NOKNOCK", "BET", "GAMETYPES", "PLAY", "PLAYERLEFT",
    "PLAYERLEFTMSG", "PLAYWITHFRNDS", "CREATEROOM", "JOINROOM", "PVTROOMMSG", "SHAREROOMCODE", "SHAREBODY2",
    "SHAREBODY3", "SHAREBODY4", "SHAREBODY5", "SHARESUB", "SHAREBODY1", "SHAREROOMCODE2", "WAITINGFORFRND",
    "WAITINGFOROTHERS", "CREATINGROOM", "JOININGROOM", "JOINROOMFAILED", "YOUWON", "YOULOST", "GAMESWON",
    "LEADERBOARDRANK", "NOCOINSMSG", "NOCOINS", "YES", "NO", "WATCHVIDEOAD", "NEWGAME", "PLAYAGAINMSG",
    "CHALLENGEACCEPT", "CHALLENGEDECLINE", "CHALLENGEACCEPTMSG", "CHALLENGEDECLINEMSG", "REMATCH", "HOME",
    "EMPTYROOMCODE", "ENTERVALIDROOMCODE", "TIMEOUT", "TIMEOUTMSG", "ALLPLAYERSLEFT", "WAITFRNDRESP",
    "WAITFOROTHERS", "SHAREBODY31", "NOTIFICATIONMSG", "TIMEOUTMSGOPPNT", "PLAYERLEFTWHILEDEALING",
    "ENTERCODEMSG", "WAITINGFORFRND2", "QUITTING", "LOGIN", "WHATTODO", "SHAREBODY6", "ACHIEVEMENTS",
    "MINCOINSREQ", "SELECTLANGUAGE", "SELECTLOGINTYPE", "ROUND", "OPPNT", "YOU2", "ENTERCODEHINT",
    "KNOCKFOR", "NEWGAMESTARTS", "SCORECARD", "ENTERCHATTEXT", "TOTAL", "GAMEPOINTS", "WINPERCENT", "READY",
    "NEWGAMEIN", "TWOCARDSLEFT1", "TWOCARDSLEFT2", "CHOOSE", "CHOOSEBET", "UPDATEGAMETITLE", "DOWNLOAD",
    "DOWNLOADMESSAGE", "HEY", "WATCHVIDEOMSG", "CHECKVERSION", "SPINANDWIN", "WATCHVIDTEXT",
    "PLEASEDOWNLOAD", "UNFOLLOW", "UNFOLLOWCONFIRM", "UNFOLLOWSUCCESS", "START", "ROOMCODE2",
    "ALRCONNECTED", "PRIVATEGAME", "SENTUAREQUEST", "REJREQ", "VOICECHAT",
};
// clang-format on

constexpr std::array<std::string_view, 6> kLanguages = {"en", "fr", "de", "es", "it", "pt"};

TEST(LKeysNames, EveryValueHasItsListedNameAndRoundTrips) {
    // Stops the build when the enumeration and the list differ in length, which also keeps the
    // index in the loop within the array.
    static_assert(kLKeysCount == static_cast<int>(kExpectedNames.size()));
    std::set<std::string_view> seen;
    for (int i = 0; i < kLKeysCount; ++i) {
        const auto key = static_cast<LKeys>(i);
        // An array initialized with too few names still compiles and ends in empty ones, so this
        // comparison is what catches a name dropped from the list.
        EXPECT_EQ(toString(key), kExpectedNames[static_cast<std::size_t>(i)]) << "value " << i;
        EXPECT_EQ(parseLKeys(toString(key)), key) << toString(key);
        // insert() reports false in second when the name was already there. Two keys sharing a
        // name could not both be found again by parsing.
        EXPECT_TRUE(seen.insert(toString(key)).second) << "duplicate name " << toString(key);
    }
}

// The loop above builds keys from numbers and so never mentions an enumerator by its identifier.
// These cases do, which catches two enumerators swapped in the enumeration while the name strings
// stayed in order.
TEST(LKeysNames, SpotValuesMatchTheList) {
    struct Case {
        LKeys key;
        int value;
        std::string_view name;
    };
    const std::vector<Case> cases = {
        {LKeys::TITLE, 0, "TITLE"},
        {LKeys::FRIENDS, 19, "FRIENDS"},
        {LKeys::ALERT, 20, "ALERT"},
        {LKeys::OK, 22, "OK"},
        {LKeys::QUEST, 59, "QUEST"},
        {LKeys::THREE, 60, "THREE"},
        {LKeys::NOTENOUGHCOINS, 80, "NOTENOUGHCOINS"},
        {LKeys::YOU, 105, "YOU"},
        {LKeys::TAPHERETOSPREAD, 119, "TAPHERETOSPREAD"},
        {LKeys::DISCARDACARD, 120, "DISCARDACARD"},
        {LKeys::SHAREBODY1, 143, "SHAREBODY1"},
        {LKeys::KNOCKFOR, 192, "KNOCKFOR"},
        {LKeys::ROOMCODE2, 218, "ROOMCODE2"},
        {LKeys::VOICECHAT, 223, "VOICECHAT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.key), c.value) << c.name;
        EXPECT_EQ(toString(c.key), c.name);
    }
}

TEST(LKeysNames, ParseAcceptsOnlyExactNames) {
    // Parsing neither folds case nor trims blanks, and it does not accept a key with something
    // added: "VOICECHAT2" fails although VOICECHAT exists. "RETRY" is refused because the key is
    // spelled RERTY.
    for (std::string_view bad : {"", "title", "Title", " TITLE", "TITLE ", "VOICECHAT2", "YOU3", "RETRY"})
        EXPECT_EQ(parseLKeys(bad), std::nullopt) << "'" << bad << "'";
    EXPECT_EQ(parseLKeys("RERTY"), LKeys::RERTY);  // the key keeps its historical spelling
}

TEST(LanguageCodes, ValuesNamesAndParsing) {
    for (int i = 0; i < kLanguageCodeCount; ++i) {
        const auto code = static_cast<LanguageCode>(i);
        // The language list is indexed by the enumeration value, so a new code needs its entry at
        // the same position in kLanguages.
        EXPECT_EQ(toString(code), kLanguages[static_cast<std::size_t>(i)]);
        EXPECT_EQ(parseLanguageCode(toString(code)), code);
    }
    // Pins the last code to its number, so inserting a language before it is noticed.
    EXPECT_EQ(static_cast<int>(LanguageCode::pt), 5);
    for (std::string_view bad : {"", "EN", "Fr", "english", "nl", "en-US"})
        EXPECT_EQ(parseLanguageCode(bad), std::nullopt) << "'" << bad << "'";
}

// Each test gets its own fixture object and thus a freshly loaded table, so a language chosen in
// one test does not carry over to the next.
class BuiltInTable : public testing::Test {
protected:
    // load() returns an error text or nullopt. A fatal failure in SetUp makes the framework skip
    // the test body, so no test runs on a table that did not load.
    void SetUp() override { ASSERT_EQ(loc.load(builtInLocalizationJson()), std::nullopt); }

    // The rows the table holds beside the LKeys members.
    static std::vector<std::string_view> extraKeys() {
        // A new group of text keys has to be appended here too; otherwise its rows escape the
        // language checks and the total row count no longer matches.
        std::vector<std::string_view> keys(kActionTextKeys.begin(), kActionTextKeys.end());
        keys.insert(keys.end(), kShareTextKeys.begin(), kShareTextKeys.end());
        keys.insert(keys.end(), kRulesTextKeys.begin(), kRulesTextKeys.end());
        keys.insert(keys.end(), kHowToPlayTextKeys.begin(), kHowToPlayTextKeys.end());
        keys.insert(keys.end(), kFeatureTextKeys.begin(), kFeatureTextKeys.end());
        return keys;
    }

    // Leaves the table switched to the given language, so a later direct loc.text() reads that
    // language. EXPECT is used because a fatal ASSERT only compiles in functions returning void.
    std::string textIn(std::string_view lang, LKeys key) {
        EXPECT_EQ(loc.setLanguage(lang), std::nullopt);
        return loc.text(toString(key));
    }

    Localization loc;
};

// has() is asked about a key and a language directly, so a gap is found without switching the
// current language.
TEST_F(BuiltInTable, EveryKeyHasATextInEveryLanguage) {
    for (int i = 0; i < kLKeysCount; ++i)
        for (auto lang : kLanguages)
            EXPECT_TRUE(loc.has(toString(static_cast<LKeys>(i)), lang))
                << toString(static_cast<LKeys>(i)) << " lacks " << lang;
}

TEST_F(BuiltInTable, EveryTextBesideTheKeysIsInEveryLanguage) {
    for (std::string_view key : extraKeys())
        for (auto lang : kLanguages) EXPECT_TRUE(loc.has(key, lang)) << key << " lacks " << lang;
}

TEST_F(BuiltInTable, HoldsExactlyTheKeysAndLanguages) {
    // The two tests above prove that no row is missing; the equal count then proves that none is
    // left over, such as a row whose key was removed from the enumeration. A key listed in two
    // groups would be counted twice here and break the sum.
    EXPECT_EQ(loc.keyCount(), static_cast<std::size_t>(kLKeysCount) + extraKeys().size());
    EXPECT_THAT(loc.languages(), testing::UnorderedElementsAreArray(kLanguages));
}

// Code joins these texts with names, numbers and markup, and chat payloads split at "|", so a text must
// bring no padding, no separator of its own and no markup.
TEST_F(BuiltInTable, TextsCarryNoPaddingSeparatorsOrMarkup) {
    for (auto lang : kLanguages) {
        ASSERT_EQ(loc.setLanguage(lang), std::nullopt);
        std::vector<std::string_view> keys = extraKeys();
        for (int i = 0; i < kLKeysCount; ++i) keys.push_back(toString(static_cast<LKeys>(i)));
        for (std::string_view key : keys) {
            const std::string text = loc.text(key);
            const auto where = std::string(lang) + " " + std::string(key);
            // Fatal, because front() and back() on an empty string are undefined.
            ASSERT_FALSE(text.empty()) << where;
            // The texts are UTF-8, whose bytes above 127 are negative where char is signed, and
            // isspace() is undefined for such values. Hence the cast to unsigned char.
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.front()))) << where;
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.back()))) << where;
            EXPECT_EQ(text.find('|'), std::string::npos) << where;
            EXPECT_EQ(text.find('<'), std::string::npos) << where;
            EXPECT_EQ(text.find('\n'), std::string::npos) << where;
        }
    }
}

// These follow a player's name ("Ann" + " " + text), so in English they read on from it.
TEST_F(BuiltInTable, TextsThatFollowANameContinueTheSentence) {
    for (LKeys key : {LKeys::ISONLINE, LKeys::WENTOFFILINE, LKeys::PLAYAGAINMSG, LKeys::SENTUAREQUEST,
                      LKeys::REJREQ, LKeys::ACCEPTEDREQUEST, LKeys::REJECTEDREQUEST}) {
        const std::string text = textIn("en", key);
        // Only the first byte is tested, which is enough for the English texts used here: a
        // lower-case start lets the text follow "Ann " within one sentence.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(text.front()))) << toString(key) << ": " << text;
    }
    EXPECT_EQ("Ann " + textIn("en", LKeys::SENTUAREQUEST), "Ann invited you to a private game.");
}

TEST_F(BuiltInTable, JoinsWithNumbersReadRight) {
    // The caller supplies the blanks around the number, which is why the stored texts must carry
    // none of their own.
    EXPECT_EQ(textIn("en", LKeys::YOUGOT) + " 500 " + textIn("en", LKeys::COINS), "You got 500 coins");
    // The literal is split because a \x escape takes in every hex digit that follows: in "\xA8ces"
    // the c and e would become part of the escape. Closing the string ends it after A8, and the
    // compiler joins the pieces again.
    EXPECT_EQ(textIn("fr", LKeys::YOUGOT) + " 500 " + textIn("fr", LKeys::COINS),
              "Vous avez re\xC3\xA7u 500 pi\xC3\xA8"
              "ces");
    EXPECT_EQ(textIn("en", LKeys::PING) + ": 85ms", "Ping: 85ms");
    EXPECT_EQ(textIn("de", LKeys::LEVEL) + ": 7", "Level: 7");
}

// Each translation is its own text, not a copy of the English column left in place.
TEST_F(BuiltInTable, TranslationsAreNotEnglishCopies) {
    std::vector<std::string> english;
    // The English texts are collected first, because each textIn() call below switches the table
    // to another language.
    for (int i = 0; i < kLKeysCount; ++i) english.push_back(textIn("en", static_cast<LKeys>(i)));
    for (auto lang : kLanguages) {
        if (lang == "en") continue;
        int same = 0;
        for (int i = 0; i < kLKeysCount; ++i)
            if (textIn(lang, static_cast<LKeys>(i)) == english[static_cast<std::size_t>(i)]) ++same;
        // Some words are rightly the same in two languages, so a few matches are allowed. With 224
        // keys the integer division gives 22, so up to 21 equal texts pass.
        EXPECT_LT(same, kLKeysCount / 10) << lang << " repeats English in " << same << " texts";
    }
}

TEST_F(BuiltInTable, AccentedTextsSurviveTheEmbedding) {
    // The expected values are spelled as UTF-8 bytes, C3 A8 for the accented e, so the check does
    // not depend on the encoding of the source file.
    EXPECT_EQ(textIn("fr", LKeys::SETTINGS), "Param\xC3\xA8tres");
    // Split for the same reason as the French text above: the e of "en" is a hex digit.
    EXPECT_EQ(textIn("de", LKeys::CLOSE),
              "Schlie\xC3\x9F"
              "en");
    EXPECT_EQ(textIn("es", LKeys::YES), "S\xC3\xAD");
    EXPECT_EQ(textIn("pt", LKeys::NO), "N\xC3\xA3o");
}

}  // namespace
}  // namespace gr
