#include "common/json.h"

#include <charconv>
#include <cstring>

namespace fv::json {

std::string at(Position pos) {
    return " at line " + std::to_string(pos.line) + " column " + std::to_string(pos.column);
}

const Value* Value::find(std::string_view name) const {
    for (const auto& [key, value] : members) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::string Value::describe() const {
    switch (type) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return std::string("boolean `") + (boolean ? "true" : "false") + "`";
        case Type::Number: {
            bool integral = text.find_first_of(".eE") == std::string::npos;
            if (!integral) return "floating point `" + text + "`";
            return "integer `" + text + "`";
        }
        case Type::String: {
            std::string out = "string ";
            write_string(out, text);
            return out;
        }
        case Type::Array:
            return "sequence";
        case Type::Object:
            return "map";
    }
    return "value";
}

namespace {

constexpr int kMaxDepth = 128;

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    Result<Value> run() {
        skip_ws();
        Value value;
        if (auto ok = parse_value(value, 0); !ok) return std::unexpected(ok.error());
        skip_ws();
        if (m_i < m_text.size()) return error_here("trailing characters");
        return value;
    }

private:
    Position pos() const { return {m_line, m_col}; }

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

    void advance() {
        if (m_text[m_i] == '\n') {
            ++m_line;
            m_col = 0;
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

    Status parse_value(Value& out, int depth) {
        if (at_end()) return error_eof("EOF while parsing a value");
        out.begin = next_pos();
        char c = peek();
        Status ok;
        switch (c) {
            case '{':
                ok = parse_object(out, depth);
                break;
            case '[':
                ok = parse_array(out, depth);
                break;
            case '"':
                out.type = Value::Type::String;
                ok = parse_string(out.text);
                break;
            case 't':
                ok = parse_literal("true", out, Value::Type::Bool, true);
                break;
            case 'f':
                ok = parse_literal("false", out, Value::Type::Bool, false);
                break;
            case 'n':
                ok = parse_literal("null", out, Value::Type::Null, false);
                break;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    ok = parse_number(out);
                } else {
                    return error_here("expected value");
                }
        }
        out.end = pos();
        return ok;
    }

    Status parse_literal(std::string_view word, Value& out, Value::Type type, bool b) {
        for (char expected : word) {
            if (at_end()) return error_eof("EOF while parsing a value");
            if (peek() != expected) return error_here("expected ident");
            advance();
        }
        out.type = type;
        out.boolean = b;
        return {};
    }

    Status parse_number(Value& out) {
        size_t start = m_i;
        if (peek() == '-') advance();
        if (at_end()) return error_eof("EOF while parsing a value");
        if (peek() == '0') {
            advance();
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
        out.type = Value::Type::Number;
        out.text.assign(m_text.substr(start, m_i - start));
        return {};
    }

    Result<uint32_t> parse_hex4() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end()) return error_eof("EOF while parsing a string");
            char c = peek();
            uint32_t d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return error_here("invalid escape");
            advance();
            v = v * 16 + d;
        }
        return v;
    }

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
                unsigned char c = static_cast<unsigned char>(m_text[run]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++run;
            }
            if (run > m_i) {
                out.append(m_text.data() + m_i, run - m_i);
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
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    advance();
                    auto first = parse_hex4();
                    if (!first) return std::unexpected(first.error());
                    uint32_t cp = *first;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return error_eof("lone leading surrogate in hex escape");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (at_end()) return error_eof("EOF while parsing a string");
                        if (peek() != '\\') return error_here("unexpected end of hex escape");
                        advance();
                        if (at_end()) return error_eof("EOF while parsing a string");
                        if (peek() != 'u') return error_here("unexpected end of hex escape");
                        advance();
                        auto second = parse_hex4();
                        if (!second) return std::unexpected(second.error());
                        if (*second < 0xDC00 || *second > 0xDFFF) return error_eof("lone leading surrogate in hex escape");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
                    }
                    append_utf8(out, cp);
                    continue;
                }
                default:
                    return error_here("invalid escape");
            }
            advance();
        }
    }

    Status parse_array(Value& out, int depth) {
        if (depth >= kMaxDepth) return error_here("recursion limit exceeded");
        out.type = Value::Type::Array;
        advance();
        skip_ws();
        if (at_end()) return error_eof("EOF while parsing a list");
        if (peek() == ']') {
            advance();
            return {};
        }
        for (;;) {
            Value item;
            if (auto ok = parse_value(item, depth + 1); !ok) return ok;
            out.items.push_back(std::move(item));
            skip_ws();
            if (at_end()) return error_eof("EOF while parsing a list");
            if (peek() == ']') {
                advance();
                return {};
            }
            if (peek() != ',') return error_here("expected `,` or `]`");
            advance();
            skip_ws();
            if (at_end()) return error_eof("EOF while parsing a value");
            if (peek() == ']') return error_here("trailing comma");
        }
    }

    Status parse_object(Value& out, int depth) {
        if (depth >= kMaxDepth) return error_here("recursion limit exceeded");
        out.type = Value::Type::Object;
        advance();
        skip_ws();
        if (at_end()) return error_eof("EOF while parsing an object");
        if (peek() == '}') {
            advance();
            return {};
        }
        for (;;) {
            if (peek() != '"') return error_here("key must be a string");
            std::string key;
            if (auto ok = parse_string(key); !ok) return ok;
            skip_ws();
            if (at_end()) return error_eof("EOF while parsing an object");
            if (peek() != ':') return error_here("expected `:`");
            advance();
            skip_ws();
            Value value;
            if (auto ok = parse_value(value, depth + 1); !ok) return ok;
            out.members.emplace_back(std::move(key), std::move(value));
            skip_ws();
            if (at_end()) return error_eof("EOF while parsing an object");
            if (peek() == '}') {
                advance();
                return {};
            }
            if (peek() != ',') return error_here("expected `,` or `}`");
            advance();
            skip_ws();
            if (at_end()) return error_eof("EOF while parsing a value");
            if (peek() == '}') return error_here("trailing comma");
        }
    }

    std::string_view m_text;
    size_t m_i = 0;
    uint32_t m_line = 1;
    uint32_t m_col = 0;
};

template <typename T>
Result<T> as_unsigned(const Value& value, std::string_view name) {
    if (value.type != Value::Type::Number || value.text.find_first_of(".eE") != std::string::npos) {
        return fail(invalid_type(value, name));
    }
    if (value.text[0] == '-') {
        if (value.text == "-0") return T{0};
        return fail("invalid value: integer `" + value.text + "`, expected " + std::string(name) + at(value.end));
    }
    T out{};
    auto [ptr, ec] = std::from_chars(value.text.data(), value.text.data() + value.text.size(), out);
    if (ec != std::errc() || ptr != value.text.data() + value.text.size()) {
        return fail("invalid value: integer `" + value.text + "`, expected " + std::string(name) + at(value.end));
    }
    return out;
}

}  // namespace

Result<Value> parse(std::string_view text) { return Parser(text).run(); }

bool is_valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::string invalid_type(const Value& value, std::string_view expected) {
    return "invalid type: " + value.describe() + ", expected " + std::string(expected) + at(value.end);
}

Result<std::string> as_string(const Value& value) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    return value.text;
}

Result<uint32_t> as_u32(const Value& value) { return as_unsigned<uint32_t>(value, "u32"); }
Result<uint64_t> as_u64(const Value& value) { return as_unsigned<uint64_t>(value, "u64"); }

Result<std::vector<std::string>> as_string_array(const Value& value) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    std::vector<std::string> out;
    out.reserve(value.items.size());
    for (const auto& item : value.items) {
        auto s = as_string(item);
        if (!s) return std::unexpected(s.error());
        out.push_back(std::move(*s));
    }
    return out;
}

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
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

void Writer::newline() {
    m_out.push_back('\n');
    m_out.append(m_counts.size() * 2, ' ');
}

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
    if (n > 0 && m_style == Style::Pretty) newline();
    m_out.push_back(']');
}

void Writer::key(std::string_view name) {
    before_value();
    write_string(m_out, name);
    m_out += m_style == Style::Pretty ? ": " : ":";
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
