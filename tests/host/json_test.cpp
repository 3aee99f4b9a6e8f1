/*
 * Checks the JSON reader and writer by parsing short texts and comparing what comes back with
 * values, positions and error messages written out by hand. The reader is used in two ways:
 * `parse(text)` keeps the whole document, while `parse(text, read)` keeps only the values of the
 * root members named in `read`. Several tests run both on one text and require the same values or
 * the same error, so the full read serves as the reference for the partial one. The conversions to
 * string lists and the size calculation of the writer are tested on top of that.
 */
#include "common/json.h"

#include <gtest/gtest.h>

namespace fv::json {
namespace {

// A depth of 3 gives `[[[]]]`: the innermost array is empty and each array around it holds exactly
// one item.
std::string nested_arrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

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
    // Numbers are described by their spelling in the source, so `-0` keeps its sign and `1.5e3` is
    // not turned into 1500.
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
        // The text is cut to 40 characters because the nested case is more than twice `kMaxDepth`
        // long.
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
    // Each step goes into the only item and stops at the innermost array, whose size is 0.
    // `[[[]]]` has three levels and takes two steps, hence the limit minus one below.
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
    // Members outside `read` keep their key and their place in the order; only their value is
    // replaced by null.
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "bulk", "links", "tail"}));
    EXPECT_EQ(root.find("path")->text(), "p");
    EXPECT_TRUE(root.find("bulk")->is_null());
    EXPECT_TRUE(root.find("tail")->is_null());
    auto links = root.find("links");
    ASSERT_TRUE(links && links->is_array());
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ((*links->items().begin()).text(), "a");
    // The inner `bulk` shares its name with a skipped root member but lies inside `links`, which
    // is kept, so its value must survive.
    EXPECT_EQ((*++links->items().begin()).find("bulk")->text(), "2") << "only the root's members are left out";
    // A type error points at the end of the value: column 67 is the closing bracket of `links`,
    // which opens at column 52.
    EXPECT_EQ(invalid_type(*links, "a string"), "invalid type: sequence, expected a string at line 1 column 67");

    struct Case {
        const char* text;
        const char* error;
    };
    // The mistakes all sit inside `bulk`, which is not in `read`, so skipping a value must still
    // check its syntax down to the nested strings.
    const Case malformed[] = {
        {R"({"bulk":[0,]})", "trailing comma at line 1 column 12"},
        {"{\"bulk\":{\"a\":\"\x01\"}}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
        {R"({"bulk":[1,2})", "expected `,` or `]` at line 1 column 13"},
    };
    for (const auto& c : malformed) {
        auto bad = parse(c.text, read);
        ASSERT_FALSE(bad) << c.text;
        EXPECT_EQ(bad.error(), parse(c.text).error()) << "the same message as a full read";
        EXPECT_EQ(bad.error(), c.error);
    }
}

// Every value of a tree with where it starts and ends, in document order.
std::vector<std::string> dump(const Value& root) {
    std::vector<std::string> out;
    // An explicit stack replaces recursion, so the depth of the tree does not use up the call
    // stack.
    std::vector<Value> todo = {root};
    while (!todo.empty()) {
        Value v = todo.back();
        todo.pop_back();
        out.push_back(v.describe() + " size " + std::to_string(v.size()) + at(v.begin()) + " to" + at(v.end()));
        std::vector<Value> children;
        // Both loops run for each value whatever its type, so `items()` and `members()` have to
        // come back empty where they do not apply.
        for (const auto& item : v.items()) children.push_back(item);
        for (const auto& [key, value] : v.members()) children.push_back(value);
        // Children go on in reverse because the last one pushed is taken first. For `["a","b"]`, b
        // is pushed before a, and a is dumped first.
        todo.insert(todo.end(), children.rbegin(), children.rend());
    }
    return out;
}

TEST(JsonReader, arrays_of_strings_a_command_reads_are_the_same_values_as_in_a_full_read) {
    const std::vector<std::string> read = {"links", "more"};
    const char* texts[] = {
        R"({"links":["a","","a"]})",
        "{\"links\": [\n  \"\\n\",\"\\u00e9x\" ,\n \"\\ud83d\\ude00\", \"plain\"\n]}",
        // A value that is not a string turns the strings read so far back into ordinary ones.
        R"({"links":["a","b\tc",1,"d"],"more":["x",["y","z"],{"k":"\"v\""}]})",
        R"({"links":["\\",null],"links":["again"],"other":["q"]})",
        R"({"links":[[],"a"],"more":[]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto reading = parse(text, read);
        auto full = parse(text);
        ASSERT_TRUE(reading) << reading.error();
        ASSERT_TRUE(full) << full.error();
        std::vector<std::string> expected;
        // The full read sets the expectation. For members outside `read` only key and order are
        // compared, since their values differ by design: null in one read, the real value in the
        // other.
        for (const auto& [key, value] : full->root().members()) {
            bool kept = key == "links" || key == "more";
            expected.push_back(std::string(key) + " " + (kept ? "" : "skipped"));
            if (kept) {
                auto values = dump(value);
                expected.insert(expected.end(), values.begin(), values.end());
            }
        }
        std::vector<std::string> got;
        for (const auto& [key, value] : reading->root().members()) {
            bool kept = key == "links" || key == "more";
            got.push_back(std::string(key) + " " + (kept ? "" : "skipped"));
            if (kept) {
                auto values = dump(value);
                got.insert(got.end(), values.begin(), values.end());
            }
        }
        EXPECT_EQ(got, expected);
        std::vector<std::string> texts_read;
        // `find` takes the first `links`, so for the text that repeats this member the second one
        // is covered by the member loops above only.
        for (const auto& item : reading->root().find("links")->items()) texts_read.emplace_back(item.text());
        std::vector<std::string> texts_full;
        for (const auto& item : full->root().find("links")->items()) texts_full.emplace_back(item.text());
        EXPECT_EQ(texts_read, texts_full);
    }

    // Each text breaks after at least one good string in `links`, so the error arises while
    // strings are already being collected.
    const char* malformed[] = {
        R"({"links":["a","b)",
        R"({"links":["a",])",
        R"({"links":["a" "b"]})",
        "{\"links\":[\"a\",\"\\x\"]}",
        "{\"links\":[\"a\",\n\"\x01\"]}",
        R"({"links":["a",1x]})",
    };
    for (const char* text : malformed) {
        auto bad = parse(text, read);
        ASSERT_FALSE(bad) << text;
        EXPECT_EQ(bad.error(), parse(text).error()) << text;
    }
}

TEST(JsonReader, a_set_of_strings_keeps_the_first_of_each_and_refuses_what_a_string_array_refuses) {
    const std::vector<std::string> read = {"links"};
    struct Case {
        std::string text;
        std::vector<std::string> distinct;
    };
    std::string many = R"({"links":[)";
    // Numbers 0 to 2999 taken modulo 1000 give each string three times: entry 1000 is "0" again.
    // The distinct result must be the first thousand in order.
    for (int i = 0; i < 3000; ++i) many += (i ? ",\"" : "\"") + std::to_string(i % 1000) + "\"";
    many += "]}";
    std::vector<std::string> thousand;
    for (int i = 0; i < 1000; ++i) thousand.push_back(std::to_string(i));
    const Case cases[] = {
        {R"({"links":[]})", {}},
        {R"({"links":["b","b","a","","c","a",""]})", {"b", "a", "", "c"}},
        {R"({"links":["x","\u0078","y"]})", {"x", "y"}},
        {many, thousand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // The same expectation holds for `links` from a partial read and from a full one.
        for (bool arguments : {true, false}) {
            auto doc = arguments ? parse(c.text, read) : parse(c.text);
            ASSERT_TRUE(doc) << doc.error();
            auto distinct = as_distinct_strings(*doc->root().find("links"));
            ASSERT_TRUE(distinct) << distinct.error();
            EXPECT_EQ(*distinct, c.distinct);
        }
    }

    const char* refused[] = {
        R"({"links":"a"})",
        R"({"links":{"a":"b"}})",
        R"({"links":["a","a",5,"b"]})",
        "{\"links\":[\"a\",\n [\"b\"]]}",
        R"({"links":["a",null]})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        auto doc = parse(text, read);
        // These texts are valid JSON, so parsing succeeds and the refusal comes from the
        // conversion.
        ASSERT_TRUE(doc) << doc.error();
        auto distinct = as_distinct_strings(*doc->root().find("links"));
        auto array = as_string_array(*doc->root().find("links"));
        ASSERT_FALSE(distinct);
        ASSERT_FALSE(array);
        // Both conversions must report the same value at the same place, even when a repeated
        // string comes before the wrong item.
        EXPECT_EQ(distinct.error(), array.error());
    }
    auto doc = parse("{\"links\":[\"a\",\n [\"b\"]]}", read);
    EXPECT_EQ(as_distinct_strings(*doc->root().find("links")).error(),
              "invalid type: sequence, expected a string at line 2 column 6");
}

TEST(JsonWriter, the_encoded_size_of_a_string_is_known_before_it_is_written) {
    // The length 3 is given explicitly because a view made from the bare literal would end at its
    // leading zero byte.
    const std::string_view cases[] = {
        "", "plain", "\"quoted\"", "back\\slash", "\b\f\n\r\t", std::string_view("\0\x01\x1f", 3), "\x7f", "über 日本"};
    for (auto text : cases) {
        // A fresh string for each text, so its size is exactly what `write_string` appended.
        std::string written;
        write_string(written, text);
        EXPECT_EQ(encoded_string_size(text), written.size()) << written;
    }
}

}  // namespace
}  // namespace fv::json
