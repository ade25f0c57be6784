#include "engine/sdk/Sdk.h"

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/services/FileIO.h"
#include "engine/services/JsonText.h"
#include "engine/services/Log.h"

namespace engine {

namespace {
[[noreturn]] void Bad(const std::filesystem::path& file, const std::string& where, const std::string& what) {
    throw FatalError(file.string() + ": " + where + ": " + what);
}
bool ReadBool(const nlohmann::json& j, const std::filesystem::path& file, const std::string& where) {
    if (!j.is_boolean()) Bad(file, where, "expected true or false");
    return j.get<bool>();
}
double ReadSeconds(const nlohmann::json& j, const std::filesystem::path& file, const std::string& where) {
    if (!j.is_number() || !(j.get<double>() >= 0) || j.get<double>() > 3600) Bad(file, where, "expected seconds (0 to 3600)");
    return j.get<double>();
}
}  // namespace

Sdk::Sdk(Engine& engine, const std::optional<std::filesystem::path>& configFile, double initDelay)
    : engine_(engine), initDelay_(initDelay) {
    if (!configFile) return;
    std::string text;
    if (auto error = ReadWholeFile(*configFile, text)) throw FatalError(configFile->string() + ": " + *error);
    ReadConfig(text, *configFile);
}

void Sdk::ReadConfig(std::string_view text, const std::filesystem::path& file) {
    nlohmann::json j;
    if (auto error = ParseJson(text, j)) throw FatalError(file.string() + ":" + *error);
    if (!j.is_object()) Bad(file, "/", "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "initSucceeds") {
            initSucceeds_ = ReadBool(*it, file, "/initSucceeds");
        } else if (key == "initDelay") {
            initDelay_ = ReadSeconds(*it, file, "/initDelay");
        } else if (key == "remoteConfig") {
            if (!it->is_object()) Bad(file, "/remoteConfig", "expected an object of records");
            for (auto r = it->begin(); r != it->end(); ++r)
                if (!r->is_object()) Bad(file, "/remoteConfig/" + r.key(), "expected an object");
            remoteConfig_ = *it;
            configFile_ = file.string();
        } else if (key == "ads") {
            if (!it->is_object()) Bad(file, "/ads", "expected an object");
            for (auto a = it->begin(); a != it->end(); ++a) {
                std::string where = "/ads/" + a.key();
                if (a.key() == "interstitialAvailable")
                    interstitialAvailable_ = ReadBool(*a, file, where);
                else if (a.key() == "rewardedAvailable")
                    rewardedAvailable_ = ReadBool(*a, file, where);
                else if (a.key() == "rewardedCompletes")
                    rewardedCompletes_ = ReadBool(*a, file, where);
                else if (a.key() == "adSeconds")
                    adSeconds_ = ReadSeconds(*a, file, where);
                else
                    Bad(file, where, "unknown member");
            }
        } else {
            Bad(file, "/" + key, "unknown member");
        }
    }
}

void Sdk::Tick() {
    double now = engine_.clock().realtimeSinceStartup;
    if (!initialized_ && now >= initDelay_) {
        initialized_ = true;
        initResult_ = initSucceeds_;
        Log::Info(std::string("sdk: initialisation finished (") + (initResult_ ? "succeeded" : "failed") + ")");
        auto subscribers = std::move(initSubscribers_);
        initSubscribers_.clear();
        for (auto& s : subscribers) s(initResult_);
    }
    for (std::size_t i = 0; i < shownAds_.size();) {
        if (shownAds_[i].endsAt > now) {
            ++i;
            continue;
        }
        ShownAd ad = std::move(shownAds_[i]);
        shownAds_.erase(shownAds_.begin() + static_cast<std::ptrdiff_t>(i));
        if (ad.rewarded) {
            Log::Info(std::string("sdk: rewarded video closed (") + (rewardedCompletes_ ? "completed" : "skipped") + ")");
            if (ad.onRewardedClosed) ad.onRewardedClosed(rewardedCompletes_);
        } else {
            Log::Info("sdk: interstitial closed");
            if (ad.onInterstitialClosed) ad.onInterstitialClosed();
        }
    }
}

void Sdk::SubscribeInitializationFinished(std::function<void(bool)> callback) {
    if (!callback) return;
    if (initialized_)
        callback(initResult_);
    else
        initSubscribers_.push_back(std::move(callback));
}

std::string Sdk::RemoteConfigPlace(std::string_view className) const {
    return configFile_ + ": /remoteConfig/" + std::string(className);
}

std::optional<nlohmann::json> Sdk::RemoteConfigItem(std::string_view className) const {
    auto it = remoteConfig_.find(std::string(className));
    if (it == remoteConfig_.end()) return std::nullopt;
    return *it;
}

void Sdk::ShowInterstitial(std::function<void()> onClosed) {
    if (!interstitialAvailable_) {
        Log::Info("sdk: no interstitial available");
        return;
    }
    Log::Info("sdk: interstitial shown");
    shownAds_.push_back({engine_.clock().realtimeSinceStartup + adSeconds_, false, std::move(onClosed), {}});
}

void Sdk::ShowRewardedVideo(std::function<void(bool)> onClosed) {
    if (!rewardedAvailable_) {
        Log::Info("sdk: no rewarded video available");
        if (onClosed) onClosed(false);
        return;
    }
    Log::Info("sdk: rewarded video shown");
    shownAds_.push_back({engine_.clock().realtimeSinceStartup + adSeconds_, true, {}, std::move(onClosed)});
}

void Sdk::GameStarted(std::string levelName) {
    Log::Info("sdk: analytics game started: " + levelName);
    events_.push_back({AnalyticsEvent::Kind::GameStarted, std::move(levelName), false, 0});
}

void Sdk::GameFinished(bool completed, float score, std::string levelName) {
    Log::Info("sdk: analytics game finished: " + levelName);
    events_.push_back({AnalyticsEvent::Kind::GameFinished, std::move(levelName), completed, score});
}

void Sdk::ShowPrivacyScreen() {
    ++privacyRequests_;
    Log::Info("sdk: privacy screen requested");
}

}  // namespace engine
