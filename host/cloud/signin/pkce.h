#pragma once

// The sign-in's small encodings: random values, the PKCE challenge, unpadded base64url and
// percent-encoding.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fv::cloud {

// `count` bytes from the system's secure random source. Its failure is not something a user can
// act on, so it ends the process rather than weakening a sign-in.
std::string secure_random(size_t count);

// Unpadded base64url.
std::string base64url(std::string_view bytes);
// Decodes unpadded base64url; "=" fill, other alphabets and impossible lengths give nothing.
std::optional<std::string> base64url_decode(std::string_view text);

std::string sha256(std::string_view bytes);

// 32 random bytes as 43 characters of base64url: a code verifier or a state.
std::string random_token();
// The S256 challenge of a verifier.
std::string code_challenge(std::string_view verifier);

// Every byte other than A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case hex); a space is "%20".
std::string urlencode(std::string_view text);

// An application/x-www-form-urlencoded body of the pairs, in order.
std::string form_body(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace fv::cloud
