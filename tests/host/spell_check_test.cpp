/*
 * Checks how a setting, the interface language and the system's locale names become an ordered
 * list of languages with candidate dictionaries, and how that list is narrowed to what a checker
 * has installed. The first two tests feed tables to spell_check_languages. The others pass its
 * result through wanted() into FakeChecker::apply, which gives choose_dictionaries the names held
 * and a loader callback. The checker keeps its held names and read counts between calls, so
 * applying several lists in a row shows what each change costs.
 */
#include "commands/spell_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "commands/commands.generated.h"
#include "test_support.h"

namespace fv::test {
namespace {

using commands::SpellLanguage;

// Each wanted language as "code:first,second,...".
std::vector<std::string> described(const std::vector<SpellLanguage>& languages) {
    // Flat strings let one EXPECT_EQ check the order of the languages and of their candidates
    // together.
    std::vector<std::string> out;
    for (const auto& language : languages) {
        std::string line = language.code + ":";
        for (size_t i = 0; i < language.dictionaries.size(); ++i) line += (i ? "," : "") + language.dictionaries[i];
        out.push_back(line);
    }
    return out;
}

TEST(SpellCheckLanguages, follow_the_setting_then_the_interface_then_the_system) {
    struct Case {
        const char* name;
        const char* setting;
        const char* interface_language;
        std::vector<std::string> system;
        std::vector<std::string> expected;
    };
    // Encoding and modifier are cut from a locale name and its region moves to the front of the
    // language's list: "de_AT.UTF-8@euro" gives de_AT, then de_DE, de_CH and the bare de. A region
    // in another spelling counts too, so "de-ch" puts de_CH first, while "_US" and "x1_YY" add
    // nothing.
    const Case cases[] = {
        {"off checks nothing", "off", "de", {"de_DE.UTF-8"}, {}},
        {"the C locale still checks the interface language",
         "auto",
         "en",
         {"C.UTF-8", "C"},
         {"en:en_US,en_GB,en_CA,en_AU,en"}},
        {"auto puts the interface language before the system's",
         "auto",
         "en",
         {"de_DE.UTF-8", "de_DE", "de", "C"},
         {"en:en_US,en_GB,en_CA,en_AU,en", "de:de_DE,de_AT,de_CH,de"}},
        {"the system's variant of a language comes first",
         "auto",
         "de",
         {"de_AT.UTF-8@euro", "de_AT", "de"},
         {"de:de_AT,de_DE,de_CH,de"}},
        {"a chosen language ignores the other system languages",
         "fr",
         "de",
         {"de_DE.UTF-8", "fr_CA.UTF-8"},
         {"fr:fr_CA,fr_FR,fr_BE,fr_CH,fr"}},
        {"a chosen language ignores the interface language", "pt", "en", {"C"}, {"pt:pt_PT,pt_BR,pt"}},
        {"a language without a table gets its usual region",
         "auto",
         "en",
         {"nl_BE.UTF-8", "nl"},
         {"en:en_US,en_GB,en_CA,en_AU,en", "nl:nl_BE,nl_NL,nl"}},
        {"names that are no language are skipped",
         "auto",
         "de",
         {"POSIX", "", "_US", "de-ch", "x1_YY"},
         {"de:de_CH,de_DE,de_AT,de"}},
    };
    for (const auto& c : cases) {
        auto languages = commands::spell_check_languages(c.setting, c.interface_language, c.system);
        ASSERT_TRUE(languages) << c.name << ": " << languages.error();
        EXPECT_EQ(described(*languages), c.expected) << c.name;
    }
}

TEST(SpellCheckLanguages, refuse_a_setting_or_language_that_is_no_language_code) {
    struct Case {
        const char* setting;
        const char* interface_language;
        const char* error;
    };
    // Each row has one wrong input: a bad setting comes with the valid "en", a bad interface
    // language with "auto". "DE" and "de_DE" show that a setting must be a bare lower-case code.
    const Case cases[] = {
        {"", "en", "invalid spell-check setting"},      {"DE", "en", "invalid spell-check setting"},
        {"de_DE", "en", "invalid spell-check setting"}, {"../../etc", "en", "invalid spell-check setting"},
        {"auto", "", "invalid interface language"},     {"auto", "en-US", "invalid interface language"},
    };
    for (const auto& c : cases) {
        auto languages = commands::spell_check_languages(c.setting, c.interface_language, {"de_DE"});
        ASSERT_FALSE(languages) << c.setting << " / " << c.interface_language;
        EXPECT_EQ(languages.error(), c.error);
    }
}

// A checker that has the dictionaries in `installed`; it counts how often each was read from disk,
// which happens when a list names one it does not hold at that moment.
struct FakeChecker {
    std::set<std::string> installed;
    std::vector<std::string> held;
    std::map<std::string, int> reads;

    // Returns the installed names in the order asked for and makes them the new held list. With
    // en_US and de_DE held, load({"de_DE"}) reads nothing but drops en_US, so asking for en_US
    // later counts as a read again.
    std::vector<std::string> load(const std::vector<std::string>& names) {
        std::vector<std::string> now;
        for (const auto& name : names) {
            if (!installed.contains(name) || std::find(now.begin(), now.end(), name) != now.end()) continue;
            // This looks at the list from before the call, so held may only be replaced after the
            // loop.
            if (std::find(held.begin(), held.end(), name) == held.end()) ++reads[name];
            now.push_back(name);
        }
        held = now;
        return now;
    }
    commands::SpellCheckState apply(const std::vector<SpellLanguage>& wanted) {
        return commands::choose_dictionaries(wanted, held, [this](const auto& names) { return load(names); });
    }
};

// A refused input is recorded as a failure and gives an empty list. ASSERT_TRUE can't be used
// here, because it needs a function that returns void.
std::vector<SpellLanguage> wanted(const char* setting, const char* language, const std::vector<std::string>& system) {
    auto languages = commands::spell_check_languages(setting, language, system);
    EXPECT_TRUE(languages) << languages.error();
    return languages ? *languages : std::vector<SpellLanguage>{};
}

TEST(ChooseDictionaries, take_the_first_installed_candidate_of_each_language) {
    // For German de_AT is tried first but not installed, so de_DE is taken. For English the
    // system's en_GB goes ahead of en_US, although both are installed. French has no installed
    // candidate and stays in the state without a dictionary.
    FakeChecker checker{{"de_DE", "en_US", "en_GB"}, {}, {}};
    auto state = checker.apply(wanted("auto", "de", {"de_AT.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8"}));

    EXPECT_TRUE(state.enabled);
    ASSERT_EQ(state.languages.size(), 3u);
    EXPECT_EQ(state.languages[0].code, "de");
    EXPECT_EQ(state.languages[0].dictionary, "de_DE");
    EXPECT_EQ(state.languages[1].code, "fr");
    EXPECT_EQ(state.languages[1].dictionary, std::nullopt);
    EXPECT_EQ(state.languages[2].dictionary, "en_GB");
    // The checker ends with exactly the chosen ones, each read once.
    EXPECT_EQ(checker.held, (std::vector<std::string>{"de_DE", "en_GB"}));
    // en_US has no entry: a candidate that is installed but not chosen must not be read at all.
    EXPECT_EQ(checker.reads, (std::map<std::string, int>{{"de_DE", 1}, {"en_GB", 1}}));
    EXPECT_EQ(commands::records::spell_check_state_json(state),
              R"({"enabled":true,"languages":[{"code":"de","dictionary":"de_DE"},)"
              R"({"code":"fr","dictionary":null},{"code":"en","dictionary":"en_GB"}]})");
}

TEST(ChooseDictionaries, keep_the_dictionaries_in_use_loaded_across_changes) {
    FakeChecker checker{{"de_DE", "en_US"}, {}, {}};
    const std::vector<std::string> german_system = {"de_DE.UTF-8"};
    checker.apply(wanted("auto", "en", german_system));
    EXPECT_EQ(checker.held, (std::vector<std::string>{"en_US", "de_DE"}));
    // The same languages again (the interface repeating the host's start-up choice), then only
    // German, then both again: nothing held is read twice, and each change ends with its own list.
    checker.apply(wanted("auto", "en", german_system));
    EXPECT_EQ(checker.held, (std::vector<std::string>{"en_US", "de_DE"}));
    checker.apply(wanted("de", "en", german_system));
    EXPECT_EQ(checker.held, (std::vector<std::string>{"de_DE"}));
    EXPECT_EQ(checker.reads, (std::map<std::string, int>{{"de_DE", 1}, {"en_US", 1}}));
    // Interface and system both name German here, so the list has one language, and de_DE is still
    // held from the step before.
    checker.apply(wanted("auto", "de", german_system));
    EXPECT_EQ(checker.held, (std::vector<std::string>{"de_DE"}));
    EXPECT_EQ(checker.reads, (std::map<std::string, int>{{"de_DE", 1}, {"en_US", 1}}));
}

TEST(ChooseDictionaries, without_any_dictionary_nothing_is_enabled) {
    FakeChecker checker{{"en_US"}, {}, {}};
    // The chosen language is reported even though nothing can check it, which sets this state
    // apart from "off", where the list is empty.
    auto state = checker.apply(wanted("it", "en", {"C"}));
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(commands::records::spell_check_state_json(state),
              R"({"enabled":false,"languages":[{"code":"it","dictionary":null}]})");

    auto off = checker.apply(wanted("off", "en", {"C"}));
    EXPECT_EQ(commands::records::spell_check_state_json(off), R"({"enabled":false,"languages":[]})");
}

}  // namespace
}  // namespace fv::test
