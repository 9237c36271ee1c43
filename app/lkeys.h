// The text keys of every user-visible string that is not a fixed literal, and the six interface languages.
// A key's name is its row in the localization table (data/localization.json), so names and values are
// fixed: they match the table's rows exactly and are never reordered.
//
// Texts in the table follow the way code uses them: a text that code joins with a name, a number or
// another text has no leading or trailing blank of its own (code adds the separators), a text
// that follows a player's name reads on from it ("is online"), and no text holds markup or a "|", which
// chat payloads split at.
#pragma once

#include <array>

#include <optional>
#include <string_view>

namespace gr {

// clang-format off
enum class LKeys : int {
    // 0-19
    TITLE = 0, ABOUT, UPDATEPROFILE, SAVE, CANCEL, ENTERTHEGUESTNAME, INVITEFRIENDS, INVITEALL,
    LOGINWITHFACEBOOK, LOGINASGUEST, SUBMIT, INVITESELECTED, SETTINGS, MUSIC, SFX, GAMERULES, PRIVACYPOLICY,
    HOWTOPLAY, TERMSOFUSE, FRIENDS,
    // 20-39
    ALERT = 20, CHOOSESUITABLEAVATAR, OK, PLAYERNAMEERROR, QUIT, QUITCONFIRMATION, PLEASEWAIT, SWITCHTOFB,
    SWITCH, SELECTATLEASETONEFRIEND, INVITEFAILED, UPDATEGAME, UPDATE, LOGGINGINTOFB, SOMETHINGWENTWRONG,
    SUCCESS, ACCOUNTLINKSUCCESS, INVALIDFBLOGIN, ACCOUNTCLAIMED, ACCOUNTALREADYLINKED,
    // 40-59
    LOGGINGIN = 40, FETCHINGUSERDATA, LOGINFAILED, NETWORKERROR, CONNECTFAILED, GETFRIENDLISTFAILED,
    FETCHINGFRIENDS, LEVEL, PLAYERSTATS, CONTACTUS, GAMEPAUSED, RESUME, STORE, FETCHINGLEADERBOARD,
    GETLEADERBOARDFAILED, WEEKLY, GLOBAL, PLAYER, TWO, QUEST,
    // 60-79
    THREE = 60, MOREGAMES, REWARD, COMPLETED, CONTINUE, SHARE, RERTY, CONGRATS, YOUGOT, COINS, NOADSTOSHOW,
    ISONLINE, WENTOFFILINE, CLOSE, FREECOINS, ACCEPT, REJECT, SENDINGFREIENDREQUEST, ACCEPTEDREQUEST,
    REJECTEDREQUEST,
    // 80-99
    NOTENOUGHCOINS = 80, CHANCETOEARNCOINS, GET, LATER, NONET, CHECKCONNECTION, PING, FACEBOOKPAGE, LOGOUT,
    AREYOUSURETOLOGOUT, SENTFRIENDREQUESTTO, INVITESENT, ONLINE, OFFLINE, INVITE, NEXTFREETURN, NOFRIENDS,
    LOCALNOTIFICATIONMESSAGE, ACHIEVEMENTUNLOCKED, NEWS,
    // 100-119
    FETCHINGNEWS = 100, NONEWS, RECEIVEDFREECOINS, AWESOME, QUITTINGGAME, YOU, CHALLENGE, SENTGAMECHALLENGE,
    JOIN, JOININGTHEGAME, GAMESPLAYED, RATEUSREQUEST, RATENOW, NOTLOGGEDINMESSAGE, CHECKOUTNEWGAME,
    LEADERBOARD, SINGLE, PLAYERS, MODE, TAPHERETOSPREAD,
    // 120-139
    DISCARDACARD = 120, TAKEACARD, YOURTURN, OPPNTTURN, KNOCK, PENALTY, TABLETYPE, NOKNOCK, BET, GAMETYPES,
    PLAY, PLAYERLEFT, PLAYERLEFTMSG, PLAYWITHFRNDS, CREATEROOM, JOINROOM, PVTROOMMSG, SHAREROOMCODE,
    SHAREBODY2, SHAREBODY3,
    // 140-159
    SHAREBODY4 = 140, SHAREBODY5, SHARESUB, SHAREBODY1, SHAREROOMCODE2, WAITINGFORFRND, WAITINGFOROTHERS,
    CREATINGROOM, JOININGROOM, JOINROOMFAILED, YOUWON, YOULOST, GAMESWON, LEADERBOARDRANK, NOCOINSMSG,
    NOCOINS, YES, NO, WATCHVIDEOAD, NEWGAME,
    // 160-179
    PLAYAGAINMSG = 160, CHALLENGEACCEPT, CHALLENGEDECLINE, CHALLENGEACCEPTMSG, CHALLENGEDECLINEMSG, REMATCH,
    HOME, EMPTYROOMCODE, ENTERVALIDROOMCODE, TIMEOUT, TIMEOUTMSG, ALLPLAYERSLEFT, WAITFRNDRESP,
    WAITFOROTHERS, SHAREBODY31, NOTIFICATIONMSG, TIMEOUTMSGOPPNT, PLAYERLEFTWHILEDEALING, ENTERCODEMSG,
    WAITINGFORFRND2,
    // 180-199
    QUITTING = 180, LOGIN, WHATTODO, SHAREBODY6, ACHIEVEMENTS, MINCOINSREQ, SELECTLANGUAGE, SELECTLOGINTYPE,
    ROUND, OPPNT, YOU2, ENTERCODEHINT, KNOCKFOR, NEWGAMESTARTS, SCORECARD, ENTERCHATTEXT, TOTAL, GAMEPOINTS,
    WINPERCENT, READY,
    // 200-219
    NEWGAMEIN = 200, TWOCARDSLEFT1, TWOCARDSLEFT2, CHOOSE, CHOOSEBET, UPDATEGAMETITLE, DOWNLOAD,
    DOWNLOADMESSAGE, HEY, WATCHVIDEOMSG, CHECKVERSION, SPINANDWIN, WATCHVIDTEXT, PLEASEDOWNLOAD, UNFOLLOW,
    UNFOLLOWCONFIRM, UNFOLLOWSUCCESS, START, ROOMCODE2, ALRCONNECTED,
    // 220-223
    PRIVATEGAME = 220, SENTUAREQUEST, REJREQ, VOICECHAT,
};
// clang-format on

constexpr int kLKeysCount = 224;
static_assert(static_cast<int>(LKeys::VOICECHAT) == kLKeysCount - 1);

// Texts of the table's own hand actions, kept in the localization table beside the game's keys and looked up
// by these names.
inline constexpr std::array<std::string_view, 3> kActionTextKeys{"SORT", "ARRANGE", "HINT"};

// Texts of the share action on a desktop, where the share text goes to the clipboard: the toast once it is
// there, and the toast when the clipboard refused it.
inline constexpr std::string_view kShareCopiedKey = "SHARECOPIED";
inline constexpr std::string_view kShareNotCopiedKey = "SHARENOTCOPIED";
inline constexpr std::array<std::string_view, 2> kShareTextKeys{kShareCopiedKey, kShareNotCopiedKey};

// The paragraphs of the Game Rules and How to Play windows, in reading order. A table text holds no line
// break, so the windows join the paragraphs with a blank line.
inline constexpr std::array<std::string_view, 3> kRulesTextKeys{"RULESTEXT1", "RULESTEXT2", "RULESTEXT3"};
inline constexpr std::array<std::string_view, 3> kHowToPlayTextKeys{"HOWTOPLAYTEXT1", "HOWTOPLAYTEXT2",
                                                                    "HOWTOPLAYTEXT3"};

// Texts of the settings screen's table switches, the lobby's computer level and the match history.
inline constexpr std::string_view kFourColourDeckKey = "FOURCOLOURDECK";
inline constexpr std::string_view kLargeCardsKey = "LARGECARDS";
inline constexpr std::string_view kAnimationSpeedKey = "ANIMATIONSPEED";
inline constexpr std::string_view kSpeedNormalKey = "SPEEDNORMAL";
inline constexpr std::string_view kSpeedFastKey = "SPEEDFAST";
inline constexpr std::string_view kComputerLevelKey = "COMPUTERLEVEL";
// By level, in the order of ComputerLevel.
inline constexpr std::array<std::string_view, 3> kLevelNameKeys{"LEVELBASIC", "LEVELSTRONG", "LEVELEXPERT"};
inline constexpr std::string_view kMatchHistoryKey = "MATCHHISTORY";
inline constexpr std::string_view kNoMatchesKey = "NOMATCHES";
inline constexpr std::string_view kReplayKey = "REPLAY";
inline constexpr std::string_view kNextMoveKey = "NEXTMOVE";
inline constexpr std::string_view kHistoryDamagedKey = "HISTORYDAMAGED";
// The chat window's send button.
inline constexpr std::string_view kSendKey = "SEND";
inline constexpr std::array<std::string_view, 15> kFeatureTextKeys{
    kFourColourDeckKey, kLargeCardsKey,  kAnimationSpeedKey, kSpeedNormalKey,  kSpeedFastKey,
    kComputerLevelKey,  "LEVELBASIC",    "LEVELSTRONG",      "LEVELEXPERT",    kMatchHistoryKey,
    kNoMatchesKey,      kReplayKey,      kNextMoveKey,       kHistoryDamagedKey, kSendKey};

// The member's name, which is the key looked up in the localization table.
std::string_view toString(LKeys key);
// The member with exactly this name (case-sensitive), or nothing.
std::optional<LKeys> parseLKeys(std::string_view name);

// The interface languages, in the order of the language choice; stored by name.
enum class LanguageCode : int { en = 0, fr, de, es, it, pt };

constexpr int kLanguageCodeCount = 6;

std::string_view toString(LanguageCode code);
// The language with exactly this code ("en", "fr", ...), or nothing.
std::optional<LanguageCode> parseLanguageCode(std::string_view code);

}  // namespace gr
