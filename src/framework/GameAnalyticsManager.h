#pragma once
// Sends the SDK's section events with a log line.

#include <string>

#include "framework/Manager.h"

class GameAnalyticsManager : public Manager {
public:
    static constexpr const char* kSectionStartPrefix = "ANALYTICS SECTION START: ";
    static constexpr const char* kSectionEndPrefix = "ANALYTICS SECTION END: ";

    static void DescribeFields(engine::FieldBinder<GameAnalyticsManager>& b) { b.Base<Manager>(); }

    static void SendOnSectionStartedAnalyticsEvent(const std::string& sectionName);
    static void SendOnSectionFinishedAnalyticsEvent(const std::string& sectionName, bool completedSection, float score);
    // A float in its shortest decimal form that reads back to the same value ("1.5", "100", "0.1").
    static std::string FormatScore(float score);

protected:
    void ConnectManager() override;
};
