#pragma once
// Stand-in for the publisher SDK: initialisation, remote configuration, ads, analytics and the privacy screen.
// Its behaviour comes from an optional JSON file:
//   { "initSucceeds": true, "initDelay": 0.25,
//     "remoteConfig": { "<RecordClass>": { "<field>": value, ... } },
//     "ads": { "interstitialAvailable": false, "rewardedAvailable": false, "rewardedCompletes": true,
//              "adSeconds": 1.0 } }

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Engine;

struct AnalyticsEvent {
    enum class Kind { GameStarted, GameFinished } kind = Kind::GameStarted;
    std::string levelName;
    bool completed = false;
    float score = 0;
};

class Sdk {
public:
    // Throws FatalError naming the file and place for a file that cannot be read, is not JSON (ParseJson) or has
    // unknown members or values of the wrong type.
    Sdk(Engine& engine, const std::optional<std::filesystem::path>& configFile, double initDelay);
    // What the constructor does with the file's text; `file` names it in messages.
    void ReadConfig(std::string_view text, const std::filesystem::path& file);

    // Advances the initialisation and shown ads in real time; the engine calls it at the start of each frame.
    void Tick();

    // Called once when initialisation ends (also on failure), at once when it already has.
    void SubscribeInitializationFinished(std::function<void(bool succeeded)> callback);
    bool initialized() const { return initialized_; }

    // The record the remote configuration holds for a class, or none.
    std::optional<nlohmann::json> RemoteConfigItem(std::string_view className) const;
    // Where that record stands, for messages about its contents: "<file>: /remoteConfig/<class>".
    std::string RemoteConfigPlace(std::string_view className) const;

    bool IsInterstitialAvailable() const { return interstitialAvailable_; }
    bool IsRewardedVideoAvailable() const { return rewardedAvailable_; }
    // The callback runs when the ad closes, after the ad's real-time length.
    void ShowInterstitial(std::function<void()> onClosed = {});
    void ShowRewardedVideo(std::function<void(bool completed)> onClosed);
    bool adShowing() const { return !shownAds_.empty(); }

    void GameStarted(std::string levelName);
    void GameFinished(bool completed, float score, std::string levelName);
    const std::vector<AnalyticsEvent>& events() const { return events_; }

    void ShowPrivacyScreen();
    int privacyScreenRequests() const { return privacyRequests_; }

private:
    struct ShownAd {
        double endsAt;
        bool rewarded;
        std::function<void()> onInterstitialClosed;
        std::function<void(bool)> onRewardedClosed;
    };
    Engine& engine_;
    double initDelay_;
    bool initSucceeds_ = true;
    bool initialized_ = false;
    bool initResult_ = false;
    std::vector<std::function<void(bool)>> initSubscribers_;
    nlohmann::json remoteConfig_ = nlohmann::json::object();
    std::string configFile_;
    bool interstitialAvailable_ = false;
    bool rewardedAvailable_ = false;
    bool rewardedCompletes_ = true;
    double adSeconds_ = 1.0;
    std::vector<ShownAd> shownAds_;
    std::vector<AnalyticsEvent> events_;
    int privacyRequests_ = 0;
};

}  // namespace engine
