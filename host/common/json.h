#pragma once

// A small JSON reader that keeps what a general-purpose DOM throws away: the position of every
// value (so errors can say where) and every member of an object in order, duplicates included (so
// readers can refuse a member that appears twice). It never recurses, so hostile nesting cannot
// exhaust the stack. Writing helpers produce compact text and the two-space pretty form; strings
// are escaped the minimal way and everything else stays UTF-8.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/expected.h"

namespace fv::json {

struct Position {
    uint32_t line = 1;
    uint32_t column = 0;
};

std::string at(Position pos);  // " at line L column C"

// Containers nested deeper than this are refused. Far beyond any real document; the reader keeps
// its own stack, so the limit guards memory, not the thread's stack.
inline constexpr size_t kMaxDepth = 10000;

// Documents larger than this are refused (values are addressed with 32-bit offsets).
inline constexpr size_t kMaxDocument = (size_t{1} << 29) - 1;

class Value;
struct Member;
Result<std::vector<std::string>> as_distinct_strings(const Value& value);

namespace detail {
struct Tape;
Value value_at(const Tape* tape, uint32_t index);
Member member_at(const Tape* tape, uint32_t index);
uint32_t next_item(const Tape* tape, uint32_t index);
uint32_t next_member(const Tape* tape, uint32_t index);
}  // namespace detail

// A forward range over the elements of an array (T = Value) or the members of an object
// (T = Member), in document order.
template <typename T>
class Range {
  public:
    class iterator {
      public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const detail::Tape* tape, uint32_t index, uint32_t left)
            : m_tape(tape), m_index(index), m_left(left) {}
        T operator*() const;
        iterator& operator++() {
            if constexpr (std::is_same_v<T, Member>) {
                m_index = detail::next_member(m_tape, m_index);
            } else {
                m_index = detail::next_item(m_tape, m_index);
            }
            --m_left;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return m_left == other.m_left; }

      private:
        const detail::Tape* m_tape = nullptr;
        uint32_t m_index = 0;
        uint32_t m_left = 0;  // elements from here to the end
    };

    Range(const detail::Tape* tape, uint32_t first, uint32_t count) : m_begin(tape, first, count) {}
    iterator begin() const { return m_begin; }
    iterator end() const { return {}; }

  private:
    iterator m_begin;
};

// A parsed value: a light handle into the document that owns it, valid while that document lives.
// A document keeps one 16-byte record per value (8 bytes for an element of an array of strings
// that a command reads) and its decoded strings in one buffer, so that its memory stays close to
// the size of its text even for a text made of tiny values.
class Value {
  public:
    enum class Type : uint8_t { Null, Bool, Number, String, Array, Object };

    Type type() const;
    bool boolean() const;
    // A string's content, or a number's literal text.
    std::string_view text() const;
    // How many elements an array has, or members an object.
    size_t size() const;
    Position begin() const;  // where the value starts
    Position end() const;    // just after the value (for objects: after the closing brace)

    bool is_null() const { return type() == Type::Null; }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_object() const { return type() == Type::Object; }

    Range<Value> items() const;
    Range<Member> members() const;

    // The first member with this name.
    std::optional<Value> find(std::string_view name) const;

    // How the value reads in an "invalid type" message: `string "x"`, `integer `5``, `map`, ...
    std::string describe() const;

  private:
    friend Value detail::value_at(const detail::Tape* tape, uint32_t index);
    friend Result<std::vector<std::string>> as_distinct_strings(const Value& value);
    Value(const detail::Tape* tape, uint32_t index) : m_tape(tape), m_index(index) {}

    const detail::Tape* m_tape;
    uint32_t m_index;
};

struct Member {
    std::string_view key;
    Value value;
};

// Defined once Value and Member are complete: some compilers check the call on sight.
template <typename T>
T Range<T>::iterator::operator*() const {
    if constexpr (std::is_same_v<T, Member>) {
        return detail::member_at(m_tape, m_index);
    } else {
        return detail::value_at(m_tape, m_index);
    }
}

// The owner of a parsed text's values. Moving it keeps the values valid.
class Document {
  public:
    explicit Document(std::unique_ptr<detail::Tape> tape);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    Value root() const;

  private:
    std::unique_ptr<detail::Tape> m_tape;
};

// Parses a whole document; after the value only white space may follow.
Result<Document> parse(std::string_view text);

// As parse, but of a root object only the members named in `root_keys` keep their values; every
// other member is checked as strictly and kept with null in place of its value, so that the bulk
// of members nobody reads costs no memory. An array of strings read this way keeps its elements
// in half the space; they read as in a full parse, positions included.
Result<Document> parse(std::string_view text, const std::vector<std::string>& root_keys);

// serde-style type errors, e.g. "invalid type: integer `5`, expected a string at line 1 column 3".
std::string invalid_type(const Value& value, std::string_view expected);

Result<std::string> as_string(const Value& value);
Result<uint32_t> as_u32(const Value& value);
Result<uint64_t> as_u64(const Value& value);
Result<std::vector<std::string>> as_string_array(const Value& value);
// As as_string_array, with the same refusals, but an element equal to an earlier one is left out:
// for arrays read as sets, whose repeats would otherwise each cost a string of their own.
Result<std::vector<std::string>> as_distinct_strings(const Value& value);

// Appends `s` as a JSON string literal.
void write_string(std::string& out, std::string_view s);

// How many bytes write_string appends for `s`, quotes included, without building it.
size_t encoded_string_size(std::string_view s);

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
