// `packhunt --help` documents what the executable really takes: every option it lists is accepted, every
// input-script command form it shows parses, and the button paths it names are the buttons of the world's HUD.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::smatch> Matches(const std::string& text, const std::regex& line) {
    std::vector<std::smatch> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back(*it);
    return out;
}

const std::string kHelp = app::kUsage;

TEST(Usage, EveryListedOptionIsAccepted) {
    const auto options = Matches(kHelp, std::regex(R"(\n  (?:-h, )?(--[a-z-]+)((?: [A-Z]+)*))"));
    ASSERT_GE(options.size(), 7u);
    for (const auto& m : options) {
        std::vector<std::string> args{m[1].str()};
        std::istringstream placeholders(m[2].str());
        for (std::string word; placeholders >> word;) args.push_back("1");
        const app::ParseResult r = app::ParseCommandLine(args);
        EXPECT_TRUE(r.error.empty()) << m[1] << ": " << r.error;
    }
}

TEST(Usage, EveryScriptCommandFormParses) {
    // Sample values for the placeholders the text uses.
    const std::pair<const char*, const char*> samples[] = {
        {"X Y", "0.6 0.8"}, {"PATH", "HUD/BiteBar/BiteButton"}, {"NAME", "R"}, {"TEXT", "hunt:"}, {"on|off", "off"}};
    const auto forms = Matches(kHelp, std::regex(R"(\n  <t> ([a-z-]+(?: [A-Za-z|]+)*))"));
    ASSERT_GE(forms.size(), 12u);
    for (const auto& m : forms) {
        std::string line = "1.5 " + m[1].str();
        for (const auto& [placeholder, value] : samples)
            if (auto at = line.find(placeholder); at != std::string::npos)
                line.replace(at, std::string(placeholder).size(), value);
        const app::ScriptParseResult r = app::ParseInputScript(line, "usage");
        EXPECT_TRUE(r.error.empty()) << line << ": " << r.error;
        EXPECT_EQ(r.commands.size(), 1u) << line;
    }
}

// The paths of every button at or under `t`, which has the path `path`.
void CollectButtons(const engine::Transform& t, const std::string& path, std::set<std::string>& out) {
    if (t.gameObject().GetComponent<engine::Button>()) out.insert(path);
    for (std::size_t i = 0; i < t.childCount(); ++i) {
        const engine::Transform& child = t.GetChild(i);
        CollectButtons(child, path + "/" + child.gameObject().name(), out);
    }
}

// Both ways: each HUD path the text names is a button of the world, and each button of the world's HUD (the
// ones an input script presses, such as a boss chat's yes and no) is named.
TEST(Usage, TheNamedHudPathsAreExactlyTheButtonsOfTheWorldsHud) {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    std::set<std::string> named;
    for (const auto& m : Matches(kHelp, std::regex(R"(\n {20,}(HUD/[A-Za-z/]+))"))) named.insert(m[1].str());
    for (const std::string& path : named) {
        const engine::Ref<engine::GameObject> object = e->Find(path, true);
        ASSERT_TRUE(object) << path;
        EXPECT_TRUE(object->GetComponent<engine::Button>()) << path;
    }
    const engine::Ref<engine::GameObject> hud = e->Find("HUD", true);
    ASSERT_TRUE(hud);
    std::set<std::string> buttons;
    CollectButtons(hud->transform(), "HUD", buttons);
    EXPECT_TRUE(buttons.contains("HUD/ChoiceGroup/YesButton") && buttons.contains("HUD/ChoiceGroup/NoButton"));
    for (const std::string& path : buttons) EXPECT_TRUE(named.contains(path)) << path << " is not in --help";
}

}  // namespace
