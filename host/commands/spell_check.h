#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::commands {

// One language the checker is to use, with the dictionary names that could serve it, best first
// ("de": "de_AT" when the system runs in Austrian German, then "de_DE", "de_AT", "de_CH", "de").
struct SpellLanguage {
    std::string code;
    std::vector<std::string> dictionaries;
};

// What the checker was given: whether it checks at all, and for each wanted language the
// dictionary that serves it, none when no dictionary of that language is installed.
struct SpellCheckState {
    struct Language {
        std::string code;
        std::optional<std::string> dictionary;
    };
    bool enabled = false;
    std::vector<Language> languages;
};

// The languages the spell-check setting asks for: none for "off"; the one language of a language
// code; for "auto" the interface language and then the system's languages. `system_locales` are
// locale names as the system gives them ("de_AT.UTF-8", "C"); names that say nothing about a
// language are skipped, so a system in the C locale adds nothing. A setting or an interface
// language that is not a language code fails.
Result<std::vector<SpellLanguage>> spell_check_languages(std::string_view setting, std::string_view interface_language,
                                                         const std::vector<std::string>& system_locales);

// Picks one dictionary for each wanted language: its first candidate the checker can load.
// `load(names)` hands the checker a list of dictionary names and answers the names it loaded.
// `held` are the names the checker holds now: they stay in every trial list, so a dictionary in
// use is never dropped and read from disk again, and a candidate among them needs no trial. The
// checker ends with exactly the chosen dictionaries (or keeps what it held when none was found).
SpellCheckState choose_dictionaries(
    const std::vector<SpellLanguage>& wanted, const std::vector<std::string>& held,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& load);

}  // namespace fv::commands
