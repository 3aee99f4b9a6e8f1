#pragma once

// A small JSON reader that keeps what a general-purpose DOM throws away: the position of every
// value (so errors can say where) and every member of an object in order, duplicates included (so
// readers can refuse a member that appears twice). Writing helpers produce compact text and the
// two-space pretty form; strings are escaped the minimal way and everything else stays UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/expected.h"

namespace fv::json {

struct Position {
    uint32_t line = 1;
    uint32_t column = 0;
};

std::string at(Position pos);  // " at line L column C"

class Value {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    // Declared, not defaulted: clang (16-18) otherwise checks the implicit default constructor
    // while std::pair<std::string, Value> is still incomplete and rejects the recursive members.
    Value() {}

    Type type = Type::Null;
    bool boolean = false;
    std::string text;  // string content, or a number's literal text
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;
    Position begin;  // where the value starts
    Position end;    // just after the value (for objects: after the closing brace)

    bool is_null() const { return type == Type::Null; }
    bool is_string() const { return type == Type::String; }
    bool is_array() const { return type == Type::Array; }
    bool is_object() const { return type == Type::Object; }

    // The first member with this name, or nullptr.
    const Value* find(std::string_view name) const;

    // How the value reads in an "invalid type" message: `string "x"`, `integer `5``, `map`, ...
    std::string describe() const;
};

// Parses a whole document; after the value only white space may follow.
Result<Value> parse(std::string_view text);

bool is_valid_utf8(std::string_view text);

// serde-style type errors, e.g. "invalid type: integer `5`, expected a string at line 1 column 3".
std::string invalid_type(const Value& value, std::string_view expected);

Result<std::string> as_string(const Value& value);
Result<uint32_t> as_u32(const Value& value);
Result<uint64_t> as_u64(const Value& value);
Result<std::vector<std::string>> as_string_array(const Value& value);

// Appends `s` as a JSON string literal.
void write_string(std::string& out, std::string_view s);

// Incremental writer for compact or two-space pretty output.
class Writer {
public:
    enum class Style { Compact, Pretty };
    explicit Writer(Style style) : m_style(style) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);
    void string(std::string_view s);
    void number(uint64_t n);
    void boolean(bool b);
    void null();

    std::string take() { return std::move(m_out); }
    const std::string& text() const { return m_out; }

private:
    void before_value();
    void newline();

    Style m_style;
    std::string m_out;
    // One entry per open container: how many elements it has so far.
    std::vector<size_t> m_counts;
    bool m_after_key = false;
};

}  // namespace fv::json
