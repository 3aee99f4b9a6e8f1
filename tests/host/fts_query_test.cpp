#include <gtest/gtest.h>

#include "workspace/search_index.h"

namespace fv::workspace {
namespace {

TEST(FtsQuery, typed_words_become_lower_case_prefix_terms) {
    struct Case {
        const char* typed;
        const char* query;
    };
    const Case cases[] = {
        {"Project Plan", "project* plan*"},
        {"  Project \t\n Plan  ", "project* plan*"},
        {"c++ c#", "c* c*"},
        {"AND", ""},
        {"and or not near", ""},
        {"NEAR Not oR", ""},
        {"Andes", "andes*"},
        {"notes", "notes*"},
        {"über", "über*"},
        {"ÜBER", "über*"},
        {"e-mail", "email*"},
        {"snake_case", "snakecase*"},
        {"\"quoted\" *star* (paren)", "quoted* star* paren*"},
        {"rocket🚀launch 🚀", "rocketlaunch*"},
        {"ΟΔΟΣ", "οδος*"},  // capital sigma at the end of a word becomes final sigma
        {"ΣΟΦΟΣ", "σοφος*"},
        {"ΟΔΟΣ.", "οδος*"},
        {"İstanbul", "i̇stanbul*"},  // full mapping: dotted capital I becomes i + combining dot
        {"Straße", "straße*"},
        {"!!! ... --- ???", ""},
        {"", ""},
        {"   ", ""},
        {"2024 ½ Ⅻ ٣", "2024* ½* ⅻ* ٣*"},  // Nd, No, Nl and non-Latin digits
        {"日本語 テキスト", "日本語* テキスト*"},
        {"a\u00A0b\u2003c\u3000d", "a* b* c* d*"},  // no-break, em and ideographic spaces separate
        {"x\u200By", "xy*"},                        // a zero-width space is not white space
        {"second first", "second* first*"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_fts_query(c.typed), c.query) << c.typed;
}

TEST(FtsQuery, a_pasted_text_keeps_only_its_first_words) {
    std::string typed;
    std::string expected;
    for (size_t i = 0; i < 20000; ++i) {
        typed += "Word" + std::to_string(i) + " and -- ";
        if (i < kMaxSearchTerms) expected += (i ? " word" : "word") + std::to_string(i) + "*";
    }
    EXPECT_EQ(build_fts_query(typed), expected) << "keywords and symbols do not count as terms";
}

TEST(FtsQuery, ill_formed_bytes_are_dropped_like_symbols) {
    EXPECT_EQ(build_fts_query(std::string("ab\xff\xfe"
                                          "cd ef")),
              "abcd* ef*");
}

}  // namespace
}  // namespace fv::workspace
