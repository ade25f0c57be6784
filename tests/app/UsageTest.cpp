// `packhunt --help` documents what the executable really takes: every option it lists is accepted, every
// input-script command form it shows parses, and every button path it names is a button of the world scene.

#include <gtest/gtest.h>

#include <regex>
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

TEST(Usage, EveryNamedButtonPathIsAButtonOfTheWorld) {
    auto e = test::MakeEngine();
    e->scenes().LoadScene("OpenWorld");
    const auto paths = Matches(kHelp, std::regex(R"(\n {20,}(HUD/[A-Za-z/]+))"));
    ASSERT_GE(paths.size(), 6u);
    for (const auto& m : paths) {
        const engine::Ref<engine::GameObject> object = e->Find(m[1].str(), true);
        ASSERT_TRUE(object) << m[1];
        EXPECT_TRUE(object->GetComponent<engine::Button>()) << m[1];
    }
}

}  // namespace
