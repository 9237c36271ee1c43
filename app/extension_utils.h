// Small helpers used across the game: the general "later" call bound to an owner, text trimming and
// spacing, address checks, colour transparency, and the shuffle over the client's one random generator.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "platform/lifetime.h"
#include "platform/random.h"
#include "platform/scheduler.h"

namespace gr {

class ExtensionUtils {
  public:
    ExtensionUtils(Scheduler& scheduler, Random& random) : scheduler_(scheduler), random_(random) {}
    ExtensionUtils(const ExtensionUtils&) = delete;
    ExtensionUtils& operator=(const ExtensionUtils&) = delete;

    // Runs callback once after delay seconds, only if owner still lives then. The id cancels it early.
    CallId InvokeDelayed(const Lifetime& owner, std::function<void()> callback, double delay) {
        return scheduler_.invokeDelayed(owner, delay, std::move(callback));
    }

    // The first maxLength characters (UTF-8 code points, so a character is never cut in half); the text
    // unchanged when it is empty or not longer. A negative maxLength counts as 0.
    static std::string Truncate(std::string_view value, int maxLength);
    // A space before every upper-case ASCII letter that does not follow a space, the first letter excepted.
    static std::string AddSpacesForCamelCase(std::string_view text);
    // Whether url is a well-formed absolute address: a scheme, ":", and no blanks or control characters;
    // web schemes (http, https, ftp, ws, wss) also need "//" and a host.
    static bool IsValidURL(std::string_view url);
    // Keeps the colour, sets its alpha.
    static void SetTransparency(Color& color, float transparency) { color.a = transparency; }

    // Fisher-Yates over the client's generator: for n from the size down to 2, k uniform in [0, n), swap
    // items k and n - 1.
    template <typename T>
    void Shuffle(std::vector<T>& list) {
        for (std::size_t n = list.size(); n > 1; --n) {
            const auto k = static_cast<std::size_t>(random_.range(0, static_cast<int>(n)));
            std::swap(list[k], list[n - 1]);
        }
    }

    // action(key, value) for every entry, in the map's order.
    template <typename Map, typename Action>
    static void ForEach(const Map& dictionary, Action&& action) {
        for (const auto& [key, value] : dictionary) action(key, value);
    }

  private:
    Scheduler& scheduler_;
    Random& random_;
};

}  // namespace gr
