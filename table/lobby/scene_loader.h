// Scene changes asked for by the lobby and the gameplay HUD. The application shell implements it over the
// platform's scene loading; tests record the requests.
#pragma once

#include <string>

namespace gr {

enum class LoadSceneMode { Single, Additive };

class SceneLoader {
public:
    virtual ~SceneLoader() = default;
    // Single replaces every loaded scene; Additive adds the scene to those loaded.
    virtual void LoadScene(const std::string& sceneName, LoadSceneMode mode) = 0;
};

// A fresh table: "GameScene" alone, then "GameSceneHUD" added to it.
void loadTableScenes(SceneLoader& loader);

}  // namespace gr
