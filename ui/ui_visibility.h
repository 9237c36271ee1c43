// Elements shown or hidden by where the game runs: by platform (the first entry for the running platform
// decides), by service (only the backend and the room service can show theirs in this build), and an
// invisible touch target.
#pragma once

#include <vector>

#include "platform/scene/component.h"

namespace gr::LumoUiFramework {

enum class Platform : int { UNKOWN = 0, IOS = 1, ANDROID = 2, MAC = 3, UWP = 4, WEBGL = 5 };
enum class Service : int { FACEBOOK = 0, PLAYFAB = 1, PHOTON = 2, IAP = 3 };

// The platform this build runs as: its links, stores and visibility follow the Android build.
inline constexpr Platform kRunningPlatform = Platform::ANDROID;

class PlatformSpecificVisibility : public Component {
public:
    struct Entry {
        Platform platform = Platform::UNKOWN;
        bool isVisible = true;
    };
    explicit PlatformSpecificVisibility(std::vector<Entry> entries, Platform running = kRunningPlatform)
        : platforms(std::move(entries)), runningPlatform(running) {}

    std::vector<Entry> platforms;
    Platform runningPlatform;

protected:
    void onAttach() override;
};

class ServiceSpecificVisibility : public Component {
public:
    struct Entry {
        Service service = Service::PLAYFAB;
        bool visible = true;
    };
    explicit ServiceSpecificVisibility(Entry entry) : service(entry) {}

    Entry service;
    // Whether an element of this service may show at all in this build.
    static bool serviceAvailable(Service s) { return s == Service::PLAYFAB || s == Service::PHOTON; }

protected:
    void onAttach() override;
};

// Takes every touch inside its node's rectangle and draws nothing.
class UITransparentButton : public Component {
protected:
    void onAttach() override;
};

}  // namespace gr::LumoUiFramework
