#include <gtest/gtest.h>

#include "common/json.h"

namespace fv::json {
namespace {

std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, values_know_their_place_and_objects_keep_every_member_in_order) {
    auto document = parse("{\"b\": [true, null, -0, 1.5e3],\n \"a\": \"s\\n\\u00e9\", \"b\": {}}");
    ASSERT_TRUE(document) << document.error();
    // Moving the document keeps its values valid.
    Document moved = std::move(*document);
    Value root = moved.root();
    ASSERT_TRUE(root.is_object());
    std::vector<std::string> keys;
    for (const auto& [key, value] : root.members()) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_TRUE(root.find("b")->is_array()) << "find gives the first of a repeated member";

    std::vector<std::string> described;
    for (const auto& item : root.find("b")->items()) described.push_back(item.describe());
    EXPECT_EQ(described,
              (std::vector<std::string>{"boolean `true`", "null", "integer `-0`", "floating point `1.5e3`"}));
    Value text = *root.find("a");
    EXPECT_EQ(text.text(), "s\n\xC3\xA9");
    EXPECT_EQ(at(text.begin()), " at line 2 column 7");
    EXPECT_EQ(at(text.end()), " at line 2 column 17");
    EXPECT_EQ(at(root.end()), " at line 2 column 27");
    EXPECT_FALSE(root.find("c"));
}

TEST(JsonReader, malformed_text_names_the_problem_and_where_it_is) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[\n  {\"a\":", "EOF while parsing a value at line 2 column 7"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"01", "invalid number at line 1 column 2"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {nested_arrays(kMaxDepth + 1), "recursion limit exceeded at line 1 column " + std::to_string(kMaxDepth + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto document = parse(c.text);
        ASSERT_FALSE(document);
        EXPECT_EQ(document.error(), c.error);
    }
}

TEST(JsonReader, nesting_up_to_the_limit_is_read_without_the_call_stack) {
    auto document = parse(nested_arrays(kMaxDepth));
    ASSERT_TRUE(document) << document.error();
    size_t depth = 0;
    for (Value v = document->root(); v.size() == 1; v = *v.items().begin()) ++depth;
    EXPECT_EQ(depth, kMaxDepth - 1);
}

TEST(JsonReader, members_of_the_root_that_nobody_reads_are_checked_but_not_kept) {
    const std::vector<std::string> read = {"path", "links"};
    auto doc = parse(R"({"path":"p","bulk":[0,{"a":["x",[1]]},"y"],"links":["a",{"bulk":2}],"tail":"z"})", read);
    ASSERT_TRUE(doc) << doc.error();
    auto root = doc->root();
    std::vector<std::string> keys;
    for (const auto& [key, value] : root.members()) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "bulk", "links", "tail"}));
    EXPECT_EQ(root.find("path")->text(), "p");
    EXPECT_TRUE(root.find("bulk")->is_null());
    EXPECT_TRUE(root.find("tail")->is_null());
    auto links = root.find("links");
    ASSERT_TRUE(links && links->is_array());
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ((*links->items().begin()).text(), "a");
    EXPECT_EQ((*++links->items().begin()).find("bulk")->text(), "2") << "only the root's members are left out";
    EXPECT_EQ(invalid_type(*links, "a string"), "invalid type: sequence, expected a string at line 1 column 67");

    struct Case {
        const char* text;
        const char* error;
    };
    const Case malformed[] = {
        {R"({"bulk":[0,]})", "trailing comma at line 1 column 12"},
        {"{\"bulk\":{\"a\":\"\x01\"}}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
        {R"({"bulk":[1,2})", "expected `,` or `]` at line 1 column 13"},
    };
    for (const auto& c : malformed) {
        auto bad = parse(c.text, read);
        ASSERT_FALSE(bad) << c.text;
        EXPECT_EQ(bad.error(), parse(c.text).error()) << "the same message as a full read";
        EXPECT_EQ(bad.error(), c.error);
    }
}

TEST(JsonWriter, the_encoded_size_of_a_string_is_known_before_it_is_written) {
    const std::string_view cases[] = {"", "plain", "\"quoted\"", "back\\slash", "\b\f\n\r\t",
                                      std::string_view("\0\x01\x1f", 3), "\x7f", "über 日本"};
    for (auto text : cases) {
        std::string written;
        write_string(written, text);
        EXPECT_EQ(encoded_string_size(text), written.size()) << written;
    }
}

}  // namespace
}  // namespace fv::json
