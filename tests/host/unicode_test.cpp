#include "common/unicode.h"

#include <gtest/gtest.h>

namespace fv::unicode {
namespace {

TEST(Unicode, invalid_utf8_becomes_one_replacement_character_per_maximal_invalid_sequence) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain.json", "plain.json"},
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},  // valid 2, 3 and 4 bytes
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC0\xAF", r + r},                  // overlong "/" must not turn into a slash
        {"\xE0\x80\xAF", r + r + r},          // overlong in three bytes
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xE2\x82"
         "x",
         r + "x"},            // truncated sequence: one replacement
        {"\xF0\x9F\x98", r},  // truncated at the end
        {"\x80\x80", r + r},  // lone continuation bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(lossy_utf8(c.in), c.out);
        // The validator reads sequences the same way: text is valid exactly when nothing is replaced.
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
    }
}

TEST(Unicode, validity_is_judged_past_a_long_ascii_run_and_at_the_very_end) {
    const std::string ascii(1000, 'a');
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {ascii, true},
        {ascii + "\xC3\xA4", true},
        {ascii + "\xC3", false},                  // cut short at the end
        {ascii + "\xEF\xBF\xBE", true},           // a noncharacter is still well-formed
        {ascii + "\xF8\x88\x80\x80\x80", false},  // five-byte forms are gone
        {std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text.size();
}

}  // namespace
}  // namespace fv::unicode
