/*
 * Works out which dictionaries a spell checker should try and settles on one for each language.
 * The setting and the system's locale names become a list of language codes, and each code becomes
 * a list of candidate names, best first. That list is the input of the second step, which tries
 * candidates through a load callback and reports what was found. No state is kept between calls,
 * so the caller passes in the names the checker holds.
 */
#include "commands/spell_check.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace fv::commands {

namespace {

struct Locale {
    std::string language;  // "de"
    std::string region;    // "AT", or empty
};

bool all_of(std::string_view s, int (*test)(int)) {
    return std::all_of(s.begin(), s.end(), [test](unsigned char c) { return test(c) != 0; });
}

bool is_language_code(std::string_view s) {
    return s.size() >= 2 && s.size() <= 3 && all_of(s, std::islower);
}

// "de_AT.UTF-8@euro", "de-at" or "de" -> {"de", "AT"}; "C", "POSIX" and anything else that is
// not a language give nothing.
std::optional<Locale> parse_locale(std::string_view name) {
    // Encoding and modifier go first, so that "de_AT.UTF-8" is split as "de_AT". With neither
    // present, find_first_of gives npos and substr keeps the whole name.
    name = name.substr(0, name.find_first_of(".@"));
    const size_t cut = name.find_first_of("_-");
    std::string language(name.substr(0, cut));
    std::string region(cut == std::string_view::npos ? std::string_view{} : name.substr(cut + 1));
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!is_language_code(language)) return std::nullopt;
    // A region is empty, two letters or three digits. Anything else rejects the whole name:
    // "zh-Hant" yields "HANT", four letters, and so no locale.
    const bool region_ok = region.empty() || (region.size() == 2 && all_of(region, std::isupper)) ||
                           (region.size() == 3 && all_of(region, std::isdigit));
    if (!region_ok) return std::nullopt;
    return Locale{language, region};
}

// The usual dictionaries of the languages the setting offers, most common first.
struct KnownLanguage {
    std::string_view code;
    // Unused places are empty views, which the loop over the regions has to skip.
    std::array<std::string_view, 4> regions;
};
constexpr KnownLanguage kKnown[] = {
    {"en", {"US", "GB", "CA", "AU"}}, {"de", {"DE", "AT", "CH"}}, {"fr", {"FR", "BE", "CA", "CH"}},
    {"es", {"ES", "MX", "AR"}},       {"it", {"IT", "CH"}},       {"pt", {"PT", "BR"}},
};

void add_unique(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// Order is preference here, and add_unique keeps a name at its first position: "de" on a de_CH
// system gives de_CH, de_DE, de_AT, de.
SpellLanguage language_with_dictionaries(const std::string& code, const std::vector<Locale>& system) {
    SpellLanguage out{code, {}};
    // The system's own variant first: someone writing in Austria wants Austrian spellings.
    for (const auto& locale : system) {
        if (locale.language == code && !locale.region.empty()) add_unique(out.dictionaries, code + "_" + locale.region);
    }
    auto known = std::find_if(std::begin(kKnown), std::end(kKnown), [&](const auto& k) { return k.code == code; });
    if (known != std::end(kKnown)) {
        for (auto region : known->regions) {
            if (!region.empty()) add_unique(out.dictionaries, code + "_" + std::string(region));
        }
    } else {
        // For a language outside the table the code doubles as the region, so "pl" gives "pl_PL"
        // and then "pl".
        std::string region = code;
        for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        add_unique(out.dictionaries, code + "_" + region);
    }
    add_unique(out.dictionaries, code);
    return out;
}

}  // namespace

Result<std::vector<SpellLanguage>> spell_check_languages(std::string_view setting, std::string_view interface_language,
                                                         const std::vector<std::string>& system_locales) {
    // Both arguments are checked before "off" is honoured, so a malformed interface language fails
    // even when checking is turned off.
    if (setting != "auto" && setting != "off" && !is_language_code(setting)) return fail("invalid spell-check setting");
    if (!is_language_code(interface_language)) return fail("invalid interface language");
    if (setting == "off") return std::vector<SpellLanguage>{};

    std::vector<Locale> system;
    for (const auto& name : system_locales) {
        if (auto locale = parse_locale(name)) system.push_back(*locale);
    }
    std::vector<std::string> codes;
    if (setting == "auto") {
        add_unique(codes, std::string(interface_language));
        for (const auto& locale : system) add_unique(codes, locale.language);
    } else {
        codes.emplace_back(setting);
    }
    std::vector<SpellLanguage> out;
    for (const auto& code : codes) out.push_back(language_with_dictionaries(code, system));
    return out;
}

SpellCheckState choose_dictionaries(
    const std::vector<SpellLanguage>& wanted, const std::vector<std::string>& held,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& load) {
    auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    SpellCheckState state;
    std::vector<std::string> chosen;
    std::vector<std::string> given = held;   // what the checker was last handed
    std::vector<std::string> loaded = held;  // and what it loaded of that
    for (const auto& language : wanted) {
        std::optional<std::string> found;
        for (const auto& name : language.dictionaries) {
            // loaded is the answer to the latest trial. Every trial repeats held and chosen, so
            // languages settled earlier stay loaded while a later one is tried.
            if (!has(loaded, name)) {
                std::vector<std::string> trial = held;
                for (const auto& c : chosen) add_unique(trial, c);
                add_unique(trial, name);
                given = trial;
                loaded = load(trial);
            }
            if (has(loaded, name)) {
                found = name;
                add_unique(chosen, name);
                break;
            }
        }
        state.languages.push_back({language.code, found});
    }
    // Trials may have included held names no longer wanted or candidates that failed. With en_US
    // held and de_DE chosen, the last trial was {en_US, de_DE}, so {de_DE} is handed over once
    // more. The comparison counts order as well.
    if (!chosen.empty() && given != chosen) load(chosen);
    state.enabled = !chosen.empty();
    return state;
}

}  // namespace fv::commands
