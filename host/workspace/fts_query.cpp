/*
 * Turns typed text into a full-text query in which each kept word is a lower-cased prefix term.
 * Only white space separates words; other characters that are neither alphabetic nor numeric
 * vanish, so `Foo-bar AND x` becomes `foobar* x*`.
 */
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "common/unicode.h"
#include "workspace/search_index.h"

namespace fv::workspace {

namespace {

bool is_searchable(UChar32 c) {
    // Digits lack the alphabetic property, so the number categories are tested separately.
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    switch (u_charType(c)) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

// Words the full-text syntax treats as operators; typed in any case they are not search terms.
bool is_keyword(std::string_view word) {
    return word == "and" || word == "or" || word == "not" || word == "near";
}

}  // namespace

std::string build_fts_query(std::string_view typed) {
    std::string query;
    std::string piece;
    size_t terms = 0;
    auto flush = [&] {
        if (piece.empty()) return;
        std::string word = unicode::to_lower(piece);
        piece.clear();
        // Tested after lower-casing and with punctuation already gone, so `A.N.D` is dropped too;
        // a dropped word does not count towards the limit.
        if (word.empty() || is_keyword(word)) return;
        if (!query.empty()) query.push_back(' ');
        query += word;
        query.push_back('*');
        ++terms;
    };
    const auto* s = reinterpret_cast<const uint8_t*>(typed.data());
    int32_t length = static_cast<int32_t>(typed.size());
    int32_t i = 0;
    while (i < length && terms < kMaxSearchTerms) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) continue;  // an ill-formed byte is neither a letter nor a separator
        if (u_isUWhiteSpace(c)) {
            flush();
        } else if (is_searchable(c)) {
            // Copies the character's whole byte range, keeping multi-byte characters intact.
            piece.append(typed.data() + start, static_cast<size_t>(i - start));
        }
    }
    // The last word may have no white space after it to flush it.
    if (terms < kMaxSearchTerms) flush();
    return query;
}

}  // namespace fv::workspace
