#include "framework/GameAnalyticsManager.h"

#include <charconv>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/sdk/Sdk.h"
#include "engine/services/Log.h"
#include "framework/GameManager.h"

void GameAnalyticsManager::ConnectManager() {
    if (GameManager::instance) RegisterIn(GameManager::instance->analyticsManager);
}

void GameAnalyticsManager::SendOnSectionStartedAnalyticsEvent(const std::string& sectionName) {
    engine::Engine::Current().sdk().GameStarted(sectionName);
    engine::Log::Info(kSectionStartPrefix + sectionName);
}

void GameAnalyticsManager::SendOnSectionFinishedAnalyticsEvent(const std::string& sectionName, bool completedSection,
                                                               float score) {
    engine::Engine::Current().sdk().GameFinished(completedSection, score, sectionName);
    engine::Log::Info(kSectionEndPrefix + sectionName + " (Completed: " + (completedSection ? "True" : "False") +
                      ") (Score: " + FormatScore(score) + ")");
}

std::string GameAnalyticsManager::FormatScore(float score) {
    if (std::isnan(score)) return "NaN";
    if (std::isinf(score)) return score > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, score);
    return std::string(buffer, result.ptr);
}
