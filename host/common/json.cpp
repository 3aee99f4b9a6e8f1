/*
 * Parses JSON text into one flat sequence of records, hands out views of it, converts values to
 * C++ types and writes JSON. A Parser makes one pass over the text, fills a Tape and gives it to a
 * Document, which owns it from then on. A Value is a tape pointer and an index, so it and the text
 * it returns are usable only while that tape lives. Containers store the size of their subtree,
 * which lets iteration step over nested values. Offsets kept in the tape give conversion errors
 * their line and column. Writer is separate and shares only the string escaping.
 */
#include "common/json.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace fv::json {

std::string at(Position pos) {
    return " at line " + std::to_string(pos.line) + " column " + std::to_string(pos.column);
}

namespace detail {

// One record per value, in document order: a container is followed by its whole subtree, and an
// object's members alternate key and value.
struct Node {
    uint32_t begin;  // offset of the value's first byte
    uint32_t end;    // offset just after the value
    // A subtree size counts the container's own record, so an empty array has 1 and [1,2] has 3.
    uint32_t first;  // strings and numbers: offset into the text buffer; containers: subtree size
    // The type takes 3 bits and leaves 29, so lengths and counts must stay below 2^29 or
    // set_payload would shift their top bits out.
    uint32_t info;   // type in the low bits; above them a length, an element count or a boolean
};

constexpr uint32_t kTypeBits = 3;
constexpr uint32_t kTypeMask = (1u << kTypeBits) - 1;
// A chunk holds 4096 entries. The power of two lets a shift and a mask split an index: entry 5000
// is slot 904 of chunk 1.
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;

// The type code, beside those of Value::Type, of an array of strings kept as items (below) rather
// than as one record per element. Its `first` is the index of its first item; no record follows it.
constexpr uint32_t kItemArray = 6;
// Marks the index of a Value that is such an item.
constexpr uint32_t kItemBit = 1u << 31;

// A string element of an item array. An array's items are followed by a closing item whose
// `first` ends the last string, so that each length is the distance to the next item.
struct Item {
    uint32_t begin;  // offset of the opening quote
    uint32_t first;  // offset into the text buffer
};

// Where a string with escapes ends: for any other string it follows from its length.
struct ItemEnd {
    uint32_t item;
    uint32_t end;
};

// Fixed-size chunks: growing never copies what is there, and the peak stays at what is used.
template <typename T>
struct Chunks {
    std::vector<std::unique_ptr<T[]>> chunks;
    uint32_t count = 0;

    // A reference stays good while more entries are pushed, since growth moves the pointers to the
    // chunks and not the chunks.
    T& operator[](uint32_t i) { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
    const T& operator[](uint32_t i) const { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
    uint32_t push(const T& value) {
        // A count that is a multiple of 4096, zero included, means that every chunk is full. A new
        // chunk is left uninitialised, so nothing may read at or beyond `count`.
        if ((count & (kChunkSize - 1)) == 0) chunks.push_back(std::make_unique_for_overwrite<T[]>(kChunkSize));
        (*this)[count] = value;
        return count++;
    }
    // Rounds up to whole chunks so that the test in push still holds: 4097 entries keep two
    // chunks, while 4096 keep one and the next push adds the second. `n` must not exceed `count`.
    void truncate(uint32_t n) {
        count = n;
        chunks.resize((n + kChunkSize - 1) >> kChunkBits);
    }
};

struct Tape {
    // Fixed-size chunks: growing never copies what is there, and the peak stays at what is used.
    std::vector<std::unique_ptr<Node[]>> chunks;
    uint32_t count = 0;
    std::string strings;                // decoded strings and number literals, back to back
    std::vector<uint32_t> line_starts;  // offset of each line's first byte
    // The elements of arrays of strings that a command reads: 8 bytes each instead of 16, for a
    // body may hold millions of tiny ones.
    Chunks<Item> items;
    Chunks<ItemEnd> item_ends;  // in item order

    Node& node(uint32_t i) { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }
    const Node& node(uint32_t i) const { return chunks[i >> kChunkBits][i & (kChunkSize - 1)]; }

    // The record starts out with its end equal to its begin and with no payload; the parser fills
    // these in once the value has been read. The index stays valid as the tape grows, so an open
    // container is remembered by it.
    uint32_t add(Value::Type type, uint32_t begin) {
        if ((count & (kChunkSize - 1)) == 0) chunks.push_back(std::make_unique_for_overwrite<Node[]>(kChunkSize));
        node(count) = {begin, begin, 0, static_cast<uint32_t>(type)};
        return count++;
    }

    static uint32_t code_of(const Node& n) { return n.info & kTypeMask; }
    // Folds the item array's code into Array, so users of Value see one kind of array. Code that
    // walks the elements has to ask code_of instead.
    static Value::Type type_of(const Node& n) {
        uint32_t code = code_of(n);
        return code == kItemArray ? Value::Type::Array : static_cast<Value::Type>(code);
    }
    static uint32_t payload(const Node& n) { return n.info >> kTypeBits; }
    static void set_payload(Node& n, uint32_t value) { n.info = (n.info & kTypeMask) | (value << kTypeBits); }
    static void set_code(Node& n, uint32_t code) { n.info = (n.info & ~kTypeMask) | code; }

    // The distance from a value to its next sibling. An item array's own record counts as one
    // step: its code differs from that of Array, and its `first` is an item index that must not be
    // taken for a size.
    uint32_t subtree(uint32_t i) const {
        if (i & kItemBit) return 1;
        const Node& n = node(i);
        uint32_t code = code_of(n);
        return code == static_cast<uint32_t>(Value::Type::Array) || code == static_cast<uint32_t>(Value::Type::Object)
                   ? n.first
                   : 1;
    }

    // `next_first` is where the item's string ends in the text buffer.
    uint32_t item_end(uint32_t k, uint32_t next_first) const {
        // Binary search for the first entry whose item is not below `k`. It relies on parse_item
        // adding entries in rising item order.
        uint32_t lo = 0;
        uint32_t hi = item_ends.count;
        while (lo < hi) {
            uint32_t mid = lo + (hi - lo) / 2;
            if (item_ends[mid].item < k)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < item_ends.count && item_ends[lo].item == k) return item_ends[lo].end;
        // Without escapes the source is the text plus two quotes: an item that begins at offset 10
        // and holds abc ends at 15.
        return items[k].begin + (next_first - items[k].first) + 2;
    }

    Position position(uint32_t offset, bool at_character) const {
        auto it = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
        auto line = static_cast<uint32_t>(it - line_starts.begin());
        uint32_t column = offset - *(it - 1);
        return {line, column + (at_character ? 1 : 0)};
    }
};

}  // namespace detail

using detail::Tape;

// The index is not checked: it must be that of a record or, with kItemBit set, of an item.
Value detail::value_at(const Tape* tape, uint32_t index) {
    return Value(tape, index);
}

Member detail::member_at(const Tape* tape, uint32_t index) {
    return {value_at(tape, index).text(), value_at(tape, index + 1)};
}

// This works for items too: the flag stays in the top bit while the ordinal below it goes up by
// one.
uint32_t detail::next_item(const Tape* tape, uint32_t index) {
    return index + tape->subtree(index);
}

namespace {
bool is_item(uint32_t index) {
    return (index & detail::kItemBit) != 0;
}
uint32_t item_of(uint32_t index) {
    return index & ~detail::kItemBit;
}
}  // namespace

// A key is one record, so its value sits at index + 1 and the next key comes after that value's
// whole subtree.
uint32_t detail::next_member(const Tape* tape, uint32_t index) {
    return index + 1 + tape->subtree(index + 1);
}

Value::Type Value::type() const {
    if (is_item(m_index)) return Type::String;
    return Tape::type_of(m_tape->node(m_index));
}

bool Value::boolean() const {
    // The type test has to come first: an item's index carries kItemBit and would lead node() far
    // outside the chunks.
    return type() == Type::Bool && Tape::payload(m_tape->node(m_index)) != 0;
}

std::string_view Value::text() const {
    if (is_item(m_index)) {
        uint32_t k = item_of(m_index);
        uint32_t first = m_tape->items[k].first;
        // The closing item makes k + 1 readable for the last element as well.
        return std::string_view(m_tape->strings).substr(first, m_tape->items[k + 1].first - first);
    }
    const detail::Node& n = m_tape->node(m_index);
    Type t = Tape::type_of(n);
    // Other types give an empty view, which a caller can't tell from an empty string without
    // asking type().
    if (t != Type::String && t != Type::Number) return {};
    return std::string_view(m_tape->strings).substr(n.first, Tape::payload(n));
}

size_t Value::size() const {
    Type t = type();
    // For an object this is the number of members, not of records: a key and its value count once.
    return t == Type::Array || t == Type::Object ? Tape::payload(m_tape->node(m_index)) : 0;
}

Position Value::begin() const {
    if (is_item(m_index)) return m_tape->position(m_tape->items[item_of(m_index)].begin, true);
    return m_tape->position(m_tape->node(m_index).begin, true);
}

Position Value::end() const {
    if (is_item(m_index)) {
        uint32_t k = item_of(m_index);
        return m_tape->position(m_tape->item_end(k, m_tape->items[k + 1].first), false);
    }
    return m_tape->position(m_tape->node(m_index).end, false);
}

Range<Value> Value::items() const {
    if (!is_array()) return {m_tape, 0, 0};
    const detail::Node& n = m_tape->node(m_index);
    if (Tape::code_of(n) == detail::kItemArray) {
        // The flag goes into the start index, so each Value made from the range knows that it is
        // an item.
        return {m_tape, detail::kItemBit | n.first, static_cast<uint32_t>(size())};
    }
    return {m_tape, m_index + 1, static_cast<uint32_t>(size())};
}

Range<Member> Value::members() const {
    if (!is_object()) return {m_tape, 0, 0};
    return {m_tape, m_index + 1, static_cast<uint32_t>(size())};
}

// Goes through the members in document order, so the earliest of several equal keys wins. Nested
// values are stepped over, not searched. Anything but an object has no members and gives nullopt.
std::optional<Value> Value::find(std::string_view name) const {
    for (const auto& [key, value] : members()) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::string Value::describe() const {
    switch (type()) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return std::string("boolean `") + (boolean() ? "true" : "false") + "`";
        case Type::Number: {
            // The spelling decides, not the value: 1.0 and 1e3 are described as floating point
            // though both are whole.
            bool integral = text().find_first_of(".eE") == std::string::npos;
            if (!integral) return "floating point `" + std::string(text()) + "`";
            return "integer `" + std::string(text()) + "`";
        }
        case Type::String: {
            std::string out = "string ";
            write_string(out, text());
            return out;
        }
        case Type::Array:
            return "sequence";
        case Type::Object:
            return "map";
    }
    return "value";
}

// The tape lives on the heap and keeps its address when a Document is moved, so Values taken
// earlier stay usable. The destructor and the moves are defined here, where Tape is a complete
// type, because unique_ptr must be able to delete it.
Document::Document(std::unique_ptr<detail::Tape> tape) : m_tape(std::move(tape)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Value Document::root() const {
    return detail::value_at(m_tape.get(), 0);
}

namespace {

class Parser {
  public:
    Parser(std::string_view text, const std::vector<std::string>* root_keys)
        : m_text(text), m_root_keys(root_keys), m_tape(std::make_unique<Tape>()) {}

    Result<Document> run() {
        // Tested before anything is stored, since the tape keeps offsets in 32 bits and lengths in
        // 29.
        if (m_text.size() > kMaxDocument) return fail("document too large");
        // Decoded strings never outgrow their source, so this buffer never moves.
        m_tape->strings.reserve(m_text.size());
        m_tape->line_starts.push_back(0);
        skip_ws();
        TRY(parse_document());
        skip_ws();
        if (m_i < m_text.size()) return error_here("trailing characters");
        return Document(std::move(m_tape));
    }

  private:
    struct Open {
        uint32_t node;
        uint32_t count;
        bool object;
        bool items = false;  // an array of strings so far, kept as items
    };

    Position pos() const { return {m_line, m_col}; }

    // While a member of the root object that nobody reads is checked, its values go to a scratch
    // record instead of the tape: a body's unread bulk costs no memory beyond its own text.
    static constexpr uint32_t kScratch = UINT32_MAX;

    uint32_t add(Value::Type type, uint32_t begin) {
        if (m_skip_depth != 0) {
            m_scratch = {begin, begin, 0, static_cast<uint32_t>(type)};
            return kScratch;
        }
        return m_tape->add(type, begin);
    }
    detail::Node& record(uint32_t index) { return index == kScratch ? m_scratch : m_tape->node(index); }

    bool is_read(std::string_view key) const {
        return std::find(m_root_keys->begin(), m_root_keys->end(), key) != m_root_keys->end();
    }

    // Position of the character about to be read, as a reader that has just consumed it reports it.
    Position next_pos() const {
        if (m_i >= m_text.size()) return pos();
        return {m_line, m_col + 1};
    }

    std::unexpected<std::string> error_here(std::string_view what) const {
        return std::unexpected(std::string(what) + at(next_pos()));
    }

    std::unexpected<std::string> error_eof(std::string_view what) const {
        return std::unexpected(std::string(what) + at(pos()));
    }

    // Newlines must be consumed through here, or Tape::position would lack a line start. The
    // caller makes sure that a byte is left.
    void advance() {
        if (m_text[m_i] == '\n') {
            ++m_line;
            m_col = 0;
            m_tape->line_starts.push_back(static_cast<uint32_t>(m_i + 1));
        } else {
            ++m_col;
        }
        ++m_i;
    }

    void skip_ws() {
        while (m_i < m_text.size()) {
            char c = m_text[m_i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            advance();
        }
    }

    bool at_end() const { return m_i >= m_text.size(); }
    char peek() const { return m_text[m_i]; }
    uint32_t offset() const { return static_cast<uint32_t>(m_i); }

    static std::string_view eof_inside(const Open& open) {
        return open.object ? "EOF while parsing an object" : "EOF while parsing a list";
    }

    // The whole value tree, with the open containers on a stack of our own instead of the C++ one.
    Status parse_document() {
        // Each round of the outer loop reads one value, after its key when want_key is set.
        // Opening a container that is not empty starts another round for its first element. A
        // finished value goes on to the inner loop, which consumes what follows it.
        std::vector<Open> open;
        bool want_key = false;
        for (;;) {
            if (want_key) {
                // There is a byte to peek at: both ways here, from an opening brace and from a
                // comma, have skipped white space and tested for the end.
                if (peek() != '"') return error_here("key must be a string");
                // The key's record is the next to be added, so the present count is its index.
                // Inside a skipped value the key goes to the scratch record, and this index is not
                // used.
                uint32_t key = count();
                TRY(parse_string_value());
                skip_ws();
                if (at_end()) return error_eof("EOF while parsing an object");
                if (peek() != ':') return error_here("expected `:`");
                advance();
                skip_ws();
                if (m_root_keys != nullptr && open.size() == 1 && m_skip_depth == 0 &&
                    !is_read(detail::value_at(m_tape.get(), key).text())) {
                    // The member stays, with null in place of its value.
                    add(Value::Type::Null, offset());
                    // Set after the null is added, because from here on add() writes to the
                    // scratch record. The value itself is still parsed in full, so a syntax error
                    // in an unread member fails the whole document.
                    m_skip_depth = open.size();
                }
            }
            // A value starts here.
            if (at_end()) return error_eof("EOF while parsing a value");
            char c = peek();
            // This must happen before the value is read, whose record has to follow those of the
            // strings before it. In ["a", 1] the 1 first turns "a" into a record.
            if (!open.empty() && open.back().items && c != '"') expand(open.back());
            if (!open.empty() && open.back().items) {
                TRY(parse_item());
            } else if (c == '{' || c == '[') {
                bool object = c == '{';
                if (open.size() >= kMaxDepth) return error_here("recursion limit exceeded");
                uint32_t node = add(object ? Value::Type::Object : Value::Type::Array, offset());
                advance();
                skip_ws();
                Open container{node, 0, object};
                if (at_end()) return error_eof(eof_inside(container));
                if (peek() != (object ? '}' : ']')) {
                    // An array a command reads straight from the arguments is kept as items while
                    // it holds only strings: such arrays are the ones that grow long.
                    if (!object && m_root_keys != nullptr && m_skip_depth == 0 && open.size() == 1 && open[0].object) {
                        // Such an array is a direct member value of the root and gives up its
                        // items as soon as something nested begins, so two are never filled at
                        // once and the items of one array lie next to each other.
                        container.items = true;
                        Tape::set_code(m_tape->node(node), detail::kItemArray);
                        m_tape->node(node).first = m_tape->items.count;
                    }
                    open.push_back(container);
                    want_key = object;
                    continue;
                }
                // An empty container never goes on the stack. It is closed here and then counted
                // in its parent like a scalar.
                advance();
                close(container);
            } else if (auto ok = parse_scalar(c); !ok) {
                return ok;
            }
            // After a value: the next element, or the end of one or more containers.
            for (;;) {
                // Equal depth means that the skipped member's own value has just ended. With only
                // k read in {"x":[1,2],"k":3}, the 1 and the 2 end with two containers open and
                // the array with one, which turns recording on again.
                if (m_skip_depth == open.size()) m_skip_depth = 0;
                if (open.empty()) return {};
                Open& top = open.back();
                ++top.count;
                skip_ws();
                if (at_end()) return error_eof(eof_inside(top));
                char closer = top.object ? '}' : ']';
                if (peek() == closer) {
                    advance();
                    close(top);
                    open.pop_back();
                    // The container just closed is itself a finished value of the one around it,
                    // so the loop goes on: both closing brackets of [[1]] are consumed here.
                    continue;
                }
                if (peek() != ',') return error_here(top.object ? "expected `,` or `}`" : "expected `,` or `]`");
                advance();
                skip_ws();
                if (at_end()) return error_eof("EOF while parsing a value");
                // Tested here to give the mistake its own message; the next round would reject the
                // closer as well, but as a bad key or value.
                if (peek() == closer) return error_here("trailing comma");
                want_key = top.object;
                break;
            }
        }
    }

    void close(const Open& container) {
        detail::Node& n = record(container.node);
        n.end = offset();
        if (container.items) {
            // The closing item. Only its `first` is used, as the end of the last string's text.
            m_tape->items.push({offset(), static_cast<uint32_t>(m_tape->strings.size())});
        } else {
            // Records added since the container's own all belong to it: an array at record 5 with
            // numbers at 6 and 7 leaves the count at 8 and gets size 3. For a skipped container
            // the result means nothing and is not used.
            n.first = m_tape->count - container.node;
        }
        Tape::set_payload(n, container.count);
    }

    // An array kept as items met a value that is not a string: its items become records, which
    // they can since no record has been added after the array's own.
    void expand(Open& container) {
        Tape& tape = *m_tape;
        uint32_t base = tape.node(container.node).first;
        Tape::set_code(tape.node(container.node), static_cast<uint32_t>(Value::Type::Array));
        // Steps back to the first entry of item_ends that belongs to this array; entries of
        // earlier arrays must stay.
        uint32_t ends = tape.item_ends.count;
        while (ends > 0 && tape.item_ends[ends - 1].item >= base) --ends;
        for (uint32_t k = base; k < tape.items.count; ++k) {
            // The array has no closing item yet, so its last string ends where the text buffer
            // ends. That holds because the value that led here has not been read.
            uint32_t next_first =
                k + 1 < tape.items.count ? tape.items[k + 1].first : static_cast<uint32_t>(tape.strings.size());
            uint32_t end = tape.item_end(k, next_first);
            uint32_t i = tape.add(Value::Type::String, tape.items[k].begin);
            detail::Node& s = tape.node(i);
            s.end = end;
            s.first = tape.items[k].first;
            Tape::set_payload(s, next_first - tape.items[k].first);
        }
        // The texts stay in the buffer, where the new records point to them. The tables are cut
        // only after the loop, since item_end reads both. The array's `first` still holds an item
        // index until close() stores the subtree size there.
        tape.items.truncate(base);
        tape.item_ends.truncate(ends);
        container.items = false;
    }

    Status parse_item() {
        uint32_t begin = offset();
        auto first = static_cast<uint32_t>(m_tape->strings.size());
        TRY(parse_string(m_tape->strings));
        uint32_t k = m_tape->items.push({begin, first});
        // An escape is longer in the source than the text it stands for, so a difference shows
        // that there was one. An a and an escaped newline take 5 bytes with their quotes but
        // decode to 2; 5 is not 2 + 2, so the end is stored.
        if (offset() - begin != m_tape->strings.size() - first + 2) m_tape->item_ends.push({k, offset()});
        return {};
    }

    Status parse_scalar(char c) {
        switch (c) {
            case '"':
                return parse_string_value();
            case 't':
                return parse_literal("true", Value::Type::Bool, 1);
            case 'f':
                return parse_literal("false", Value::Type::Bool, 0);
            case 'n':
                return parse_literal("null", Value::Type::Null, 0);
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
                return error_here("expected value");
        }
    }

    // `b` becomes the payload, which Value::boolean reads. Nothing after the word is examined: in
    // truex the x is left to the caller, which finds neither a separator nor the end there and
    // fails.
    Status parse_literal(std::string_view word, Value::Type type, uint32_t b) {
        uint32_t node = add(type, offset());
        for (char expected : word) {
            if (at_end()) return error_eof("EOF while parsing a value");
            if (peek() != expected) return error_here("expected ident");
            advance();
        }
        Tape::set_payload(record(node), b);
        record(node).end = offset();
        return {};
    }

    // Checks the number's grammar but does not convert it. The literal is kept as written, so no
    // precision is lost before a caller asks for a type.
    Status parse_number() {
        uint32_t node = add(Value::Type::Number, offset());
        size_t start = m_i;
        if (peek() == '-') advance();
        if (at_end()) return error_eof("EOF while parsing a value");
        if (peek() == '0') {
            advance();
            // A leading zero has to stand alone: 0, -0 and 0.5 pass, while 01 fails at the 1.
            if (!at_end() && peek() >= '0' && peek() <= '9') return error_here("invalid number");
        } else if (peek() >= '1' && peek() <= '9') {
            while (!at_end() && peek() >= '0' && peek() <= '9') advance();
        } else {
            return error_here("invalid number");
        }
        if (!at_end() && peek() == '.') {
            advance();
            if (at_end()) return error_eof("EOF while parsing a value");
            if (!(peek() >= '0' && peek() <= '9')) return error_here("invalid number");
            while (!at_end() && peek() >= '0' && peek() <= '9') advance();
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            advance();
            if (!at_end() && (peek() == '+' || peek() == '-')) advance();
            if (at_end()) return error_eof("EOF while parsing a value");
            if (!(peek() >= '0' && peek() <= '9')) return error_here("invalid number");
            while (!at_end() && peek() >= '0' && peek() <= '9') advance();
        }
        detail::Node& n = record(node);
        n.first = static_cast<uint32_t>(m_tape->strings.size());
        if (node != kScratch) m_tape->strings.append(m_text.substr(start, m_i - start));
        Tape::set_payload(n, static_cast<uint32_t>(m_i - start));
        n.end = offset();
        return {};
    }

    Status parse_string_value() {
        uint32_t node = add(Value::Type::String, offset());
        auto first = static_cast<uint32_t>(m_tape->strings.size());
        TRY(parse_string(m_tape->strings));
        // A skipped string is decoded into the shared buffer all the same, which checks its
        // escapes, and is then cut off again.
        if (node == kScratch) m_tape->strings.resize(first);
        detail::Node& n = record(node);
        n.first = first;
        Tape::set_payload(n, static_cast<uint32_t>(m_tape->strings.size() - first));
        n.end = offset();
        return {};
    }

    // Takes hex digits of either case and returns 0 to 0xFFFF. On success exactly four bytes have
    // been consumed.
    Result<uint32_t> parse_hex4() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end()) return error_eof("EOF while parsing a string");
            char c = peek();
            uint32_t d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return error_here("invalid escape");
            advance();
            v = v * 16 + d;
        }
        return v;
    }

    // Picks the shortest UTF-8 form and puts six bits in each following byte. 0x20AC takes three:
    // 0xE0 | 0x2 is E2, 0x80 | 0x02 is 82 and 0x80 | 0x2C is AC.
    static void append_utf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    Status parse_string(std::string& out) {
        advance();  // opening quote
        for (;;) {
            // Copy runs of plain bytes at once: page documents are mostly such runs.
            size_t run = m_i;
            while (run < m_text.size()) {
                // Without the cast, bytes from 0x80 up could be negative where char is signed and
                // would be taken for control characters.
                unsigned char c = static_cast<unsigned char>(m_text[run]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++run;
            }
            if (run > m_i) {
                out.append(m_text.data() + m_i, run - m_i);
                // The column can be moved by the whole run because a newline is below 0x20 and
                // ends it. Columns count bytes, so a two-byte character advances them by two.
                m_col += static_cast<uint32_t>(run - m_i);
                m_i = run;
            }
            if (at_end()) return error_eof("EOF while parsing a string");
            char c = peek();
            if (c == '"') {
                advance();
                return {};
            }
            if (c != '\\') return error_here("control character (\\u0000-\\u001F) found while parsing a string");
            advance();
            if (at_end()) return error_eof("EOF while parsing a string");
            char e = peek();
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    advance();
                    uint32_t cp = TRY(parse_hex4());
                    // The four digits are already consumed, so error_eof is used for its position,
                    // that of the last digit, and not because the text has ended.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return error_eof("lone leading surrogate in hex escape");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (at_end()) return error_eof("EOF while parsing a string");
                        if (peek() != '\\') return error_here("unexpected end of hex escape");
                        advance();
                        if (at_end()) return error_eof("EOF while parsing a string");
                        if (peek() != 'u') return error_here("unexpected end of hex escape");
                        advance();
                        auto second = TRY(parse_hex4());
                        if (second < 0xDC00 || second > 0xDFFF)
                            return error_eof("lone leading surrogate in hex escape");
                        // Each half of the pair carries ten bits. D83D and DE00 give 0x10000 +
                        // (0x3D << 10) + 0x200, which is 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (second - 0xDC00);
                    }
                    append_utf8(out, cp);
                    // Skips the advance() after the switch: the digits are consumed already, and
                    // one more step would swallow the next character.
                    continue;
                }
                default:
                    return error_here("invalid escape");
            }
            advance();
        }
    }

    uint32_t count() const { return m_tape->count; }

    std::string_view m_text;
    // The members of a root object that are kept; every member when null.
    const std::vector<std::string>* m_root_keys;
    std::unique_ptr<Tape> m_tape;
    // The depth of the open containers at which an unread member's value began; 0 when none.
    size_t m_skip_depth = 0;
    // One record serves all skipped values, nested ones too. Each add() overwrites it, which does
    // no harm because no result is taken from it.
    detail::Node m_scratch{};
    size_t m_i = 0;
    uint32_t m_line = 1;
    uint32_t m_col = 0;
};

template <typename T>
Result<T> as_unsigned(const Value& value, std::string_view name) {
    std::string_view text = value.text();
    if (value.type() != Value::Type::Number || text.find_first_of(".eE") != std::string::npos) {
        return fail(invalid_type(value, name));
    }
    auto out_of_range = [&] {
        return fail("invalid value: integer `" + std::string(text) + "`, expected " + std::string(name) +
                    at(value.end()));
    };
    // from_chars accepts no minus sign for an unsigned type, so negative numbers are settled
    // first: -0 is zero, the rest are out of range. A parsed number has at least one character, so
    // text[0] exists.
    if (text[0] == '-') {
        if (text == "-0") return T{0};
        return out_of_range();
    }
    T out{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Overflow is reported by `ec`: as a u32, 4294967295 passes and 4294967296 does not.
    if (ec != std::errc() || ptr != text.data() + text.size()) return out_of_range();
    return out;
}

}  // namespace

Result<Document> parse(std::string_view text) {
    return Parser(text, nullptr).run();
}

// The list is borrowed for this call only. Members it does not name keep their key but read as
// null, so find() returns a Null value for them, not nullopt. It has no effect when the root is
// not an object.
Result<Document> parse(std::string_view text, const std::vector<std::string>& root_keys) {
    return Parser(text, &root_keys).run();
}

// The position is that of the value's last byte, for a container its closing bracket.
std::string invalid_type(const Value& value, std::string_view expected) {
    return "invalid type: " + value.describe() + ", expected " + std::string(expected) + at(value.end());
}

Result<std::string> as_string(const Value& value) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    return std::string(value.text());
}

Result<uint32_t> as_u32(const Value& value) {
    return as_unsigned<uint32_t>(value, "u32");
}
Result<uint64_t> as_u64(const Value& value) {
    return as_unsigned<uint64_t>(value, "u64");
}

Result<std::vector<std::string>> as_string_array(const Value& value) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    std::vector<std::string> out;
    out.reserve(value.size());
    // The first element that is not a string ends the conversion, and the error describes that
    // element and not the array.
    for (const auto& item : value.items()) {
        auto s = TRY(as_string(item));
        out.push_back(std::move(s));
    }
    return out;
}

Result<std::vector<std::string>> as_distinct_strings(const Value& value) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    // The check comes first because the code below finds element k at base + k, which holds only
    // if each element is a single record or item. A nested container would shift those after it.
    for (const auto& item : value.items()) {
        if (!item.is_string()) return fail(invalid_type(item, "a string"));
    }
    // Elements are told apart with a table of their ordinals, 4 bytes a slot at most half full,
    // instead of a set of nodes: an array of distinct short strings would otherwise cost several
    // times its text before a single string is built.
    const detail::Tape* tape = value.m_tape;
    const detail::Node& array = tape->node(value.m_index);
    uint32_t base = Tape::code_of(array) == detail::kItemArray ? detail::kItemBit | array.first : value.m_index + 1;
    auto text_of = [&](uint32_t k) { return detail::value_at(tape, base + k).text(); };
    constexpr uint32_t kFree = UINT32_MAX;
    std::vector<uint32_t> slots(16, kFree);
    size_t distinct = 0;
    // Puts ordinal `k` in the first free slot from its hash onwards, or returns false if an equal
    // string is met first. The table's size is a power of two, so the mask wraps the index, and a
    // free slot always exists, so the search ends. Moving to a larger table needs no check, since
    // the ordinals kept are distinct already.
    auto place = [&](std::vector<uint32_t>& table, uint32_t k, bool check) {
        size_t mask = table.size() - 1;
        std::string_view text = text_of(k);
        for (size_t i = std::hash<std::string_view>{}(text)&mask;; i = (i + 1) & mask) {
            if (table[i] == kFree) {
                table[i] = k;
                return true;
            }
            if (check && text_of(table[i]) == text) return false;
        }
    };
    auto count = static_cast<uint32_t>(value.size());
    for (uint32_t k = 0; k < count; ++k) {
        if (!place(slots, k, true)) continue;
        // With 16 slots the ninth distinct string makes 18 > 16, and the table grows to 32.
        if (++distinct * 2 > slots.size()) {
            std::vector<uint32_t> grown(slots.size() * 2, kFree);
            for (uint32_t kept : slots) {
                if (kept != kFree) place(grown, kept, false);
            }
            slots = std::move(grown);
        }
    }
    std::vector<uint32_t> firsts;
    firsts.reserve(distinct);
    for (uint32_t kept : slots) {
        if (kept != kFree) firsts.push_back(kept);
    }
    slots = {};
    // The table holds ordinals in hash order; sorting brings back the order of first appearance.
    // For ["b","a","b"] the ordinals 0 and 1 are left, which gives b, a.
    std::sort(firsts.begin(), firsts.end());
    std::vector<std::string> out;
    out.reserve(firsts.size());
    for (uint32_t k : firsts) out.emplace_back(text_of(k));
    return out;
}

size_t encoded_string_size(std::string_view s) {
    size_t size = s.size() + 2;
    for (unsigned char c : s) {
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        switch (c) {
            case '"':
            case '\\':
            case '\b':
            case '\f':
            case '\n':
            case '\r':
            case '\t':
                size += 1;
                break;
            default:
                size += 5;
        }
    }
    return size;
}

// Plain bytes are gathered from `run` onwards and copied in one go when an escape or the end
// comes. Bytes from 0x80 up pass through unchanged, so the output is UTF-8 only if the input is.
void write_string(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// Indents by two spaces for each container open at the moment, so callers must push or pop
// m_counts first.
void Writer::newline() {
    m_out.push_back('\n');
    m_out.append(m_counts.size() * 2, ' ');
}

// Runs before each key and each value. A key has already written the comma and counted the member,
// so the value after it only clears the flag. At the top level there is nothing to separate.
void Writer::before_value() {
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    if (m_counts.empty()) return;
    if (m_counts.back()++ > 0) m_out.push_back(',');
    if (m_style == Style::Pretty) newline();
}

void Writer::begin_object() {
    before_value();
    m_out.push_back('{');
    m_counts.push_back(0);
}

void Writer::end_object() {
    size_t n = m_counts.back();
    // Popped before the newline so that the closing brace lines up with the line that opened the
    // object. An empty object stays {} in both styles. A begin_object must have come before, as
    // back() needs an entry.
    m_counts.pop_back();
    if (n > 0 && m_style == Style::Pretty) newline();
    m_out.push_back('}');
}

void Writer::begin_array() {
    before_value();
    m_out.push_back('[');
    m_counts.push_back(0);
}

void Writer::end_array() {
    size_t n = m_counts.back();
    m_counts.pop_back();
    // As for objects, the depth is already reduced here and an empty array stays on one line.
    if (n > 0 && m_style == Style::Pretty) newline();
    m_out.push_back(']');
}

void Writer::key(std::string_view name) {
    before_value();
    write_string(m_out, name);
    m_out += m_style == Style::Pretty ? ": " : ":";
    // Makes the next value follow the colon directly. Exactly one value has to be written before
    // the next key, or that key would be taken for the value and get no comma.
    m_after_key = true;
}

void Writer::string(std::string_view s) {
    before_value();
    write_string(m_out, s);
}

void Writer::number(uint64_t n) {
    before_value();
    m_out += std::to_string(n);
}

void Writer::boolean(bool b) {
    before_value();
    m_out += b ? "true" : "false";
}

void Writer::null() {
    before_value();
    m_out += "null";
}

}  // namespace fv::json
