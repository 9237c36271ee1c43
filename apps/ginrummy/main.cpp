// The game program. Until the window exists it brings up one client on the player's own preference file,
// counts the launch, flushes the store and exits.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/random.h"
#include "platform/store/file_preference_store.h"

namespace {

void printUsage(std::FILE* out) {
    std::fputs(
        "usage: ginrummy [--preferences FILE] [--seed N] [--help]\n"
        "\n"
        "  --preferences FILE  keep the settings in FILE instead of the user's data folder\n"
        "                      ($XDG_DATA_HOME/ginrummy/preferences.json, else ~/.local/share/ginrummy/...)\n"
        "  --seed N            seed the random generator with N so the run can be replayed\n"
        "  --help              print this text and exit\n",
        out);
}

std::optional<std::uint64_t> parseSeed(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> preferencesFile;
    std::optional<std::uint64_t> seed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (arg == "--preferences" && i + 1 < argc) {
            preferencesFile = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = parseSeed(argv[++i]);
            if (!seed) {
                std::fprintf(stderr, "ginrummy: --seed needs a whole number\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "ginrummy: unknown argument '%s'\n", argv[i]);
            printUsage(stderr);
            return 2;
        }
    }
    if (!preferencesFile)
        preferencesFile =
            gr::FilePreferenceStore::defaultFile(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!preferencesFile) {
        std::fprintf(stderr, "ginrummy: no data folder (set HOME or XDG_DATA_HOME, or pass --preferences)\n");
        return 1;
    }

    gr::StderrLogger logger;
    gr::FilePreferenceStore store(*preferencesFile, logger);
    gr::AssumedNetwork network;
    gr::SilentAudio audio;
    gr::ClientContext context({.preferences = store,
                               .logger = logger,
                               .network = network,
                               .audio = audio,
                               .randomSeed = seed ? *seed : gr::Random::freshSeed(),
                               .displaySize = std::nullopt,
                               .gameSkins = std::nullopt});
    context.GameManager.Awake();
    // Quitting flushes the store; a store that cannot be written is worth a failing exit status.
    return context.PlayerPreference.save() ? 0 : 1;
}
