// The sign-in's encodings, checked against values made by an independent implementation.

#include "cloud/signin/pkce.h"

#include <gtest/gtest.h>

#include <set>

#include "cloud/signin/signin.h"

namespace fv::cloud {
namespace {

TEST(PkceTest, the_challenge_is_the_unpadded_base64url_sha256_of_the_verifier) {
    // A SHA-256 digest has 32 bytes, which base64url writes as 44 characters with one fill
    // character, or 43 without it.
    EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mJ92K9qPdSHpe2UIUBJ9qCkHFx-Uv8"),
              "7tMckUcUp9ANnc10uLKw315pL-61a0WIUpia3JaFi1k");
}

TEST(PkceTest, verifiers_and_states_are_43_url_safe_characters_and_never_repeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string token = random_token();
        // 43 characters carry 32 random bytes: 256 bits at 6 bits a character come to 42.7,
        // rounded up. It is also the shortest verifier that PKCE allows.
        ASSERT_EQ(token.size(), 43u);
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        // insert reports false for a value already in the set, so a repeat among the 50 tokens
        // fails here.
        EXPECT_TRUE(seen.insert(token).second);
    }
}

TEST(PkceTest, base64url_round_trips_and_refuses_fill_and_foreign_alphabets) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The lengths cover an empty input, a full group and both kinds of tail: 2 bytes give 3
    // characters, 3 give 4, and 4 give 6. The bytes fb ff fe split into the six-bit values 62, 63,
    // 63, 62, which use both characters that differ from standard base64.
    const Case cases[] = {{"", ""}, {"ab", "YWI"}, {"\xfb\xff\xfe", "-__-"}, {"abcd", "YWJjZA"}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64url(c.bytes), c.text);
        EXPECT_EQ(base64url_decode(c.text), c.bytes);
    }
    // A lone "Y" carries 6 bits, too few for a byte. The others contain a fill character, a plus,
    // a slash, a space or a newline, none of which belongs to the alphabet.
    for (const char* bad : {"YWI=", "YWJjZA==", "+/+/", "Y", "YW J", "YWJ\n"}) {
        EXPECT_FALSE(base64url_decode(bad)) << bad;
    }
}

TEST(PkceTest, urlencode_keeps_only_the_unreserved_characters) {
    // Encoding goes byte by byte, so ü becomes two escapes for its UTF-8 bytes. A space becomes
    // %20 and not the plus sign of form encoding, while a real plus becomes %2B.
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"api://x/Backup.ReadWrite openid", "api%3A%2F%2Fx%2FBackup.ReadWrite%20openid"},
        {"http://localhost:5123", "http%3A%2F%2Flocalhost%3A5123"},
        {"+&=%", "%2B%26%3D%25"},
        {"ü", "%C3%BC"},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(urlencode(text), encoded);
}

// Only the payload varies. The last part is no real signature, so the accepted cases show that
// parsing doesn't verify one.
std::string id_token_with(const std::string& payload) {
    return "eyJhbGciOiJSUzI1NiJ9." + base64url(payload) + ".sig";
}

TEST(ParseIdTokenTest, the_account_comes_from_name_and_preferred_username) {
    struct Case {
        const char* what;
        std::string token;
        std::optional<CloudAccount> expected;
    };
    std::string padded = id_token_with(R"({"name":"Ada","preferred_username":"ada@x"})");
    // The last dot ends the payload, which is where the fill characters have to go. The 43-byte
    // payload encodes to 58 characters, and 4 - 58 % 4 adds two.
    size_t dot = padded.rfind('.');
    std::string payload = base64url(R"({"name":"Ada","preferred_username":"ada@x"})");
    // Missing or mistyped claims still give an account with empty members; nullopt is for a token
    // without a second part or with a payload that can't be decoded or parsed.
    const Case cases[] = {
        {"both claims", id_token_with(R"({"name":"Ada","preferred_username":"ada@x","email":"other@x"})"),
         CloudAccount{"Ada", "ada@x"}},
        {"claims of other types", id_token_with(R"({"name":5,"preferred_username":null})"), CloudAccount{"", ""}},
        {"no claims", id_token_with("{}"), CloudAccount{"", ""}},
        {"a payload that is JSON but no object", id_token_with("[1]"), CloudAccount{"", ""}},
        {"no signature part", "head." + payload, CloudAccount{"Ada", "ada@x"}},
        {"no dot", "justonepart", std::nullopt},
        {"fill characters", padded.substr(0, dot) + std::string(4 - payload.size() % 4, '=') + padded.substr(dot),
         std::nullopt},
        {"standard alphabet", "h." + payload + "+/.s", std::nullopt},
        {"payload not JSON", id_token_with("not json"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_id_token(c.token), c.expected);
    }
}

TEST(CloudAccountTest, records_need_both_members_as_strings) {
    EXPECT_EQ(account_json({"Ada \"A\"", "a@x"}), R"({"name":"Ada \"A\"","email":"a@x"})");
    EXPECT_EQ(account_from_json(R"({"email":"a@x","name":"Ada"})"), (CloudAccount{"Ada", "a@x"}));
    // Unlike the claims of an ID token, one missing or non-string member refuses the whole record.
    for (const char* bad : {R"({"name":"Ada"})", R"({"name":"Ada","email":null})", "[]", "", "{"}) {
        EXPECT_FALSE(account_from_json(bad)) << bad;
    }
}

}  // namespace
}  // namespace fv::cloud
