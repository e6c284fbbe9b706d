#include "tests/standins/windivert/filter_grammar.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "common/ip_address.h"

namespace {

constexpr std::array kFields{"inbound",
                             "outbound",
                             "ifidx",
                             "subifidx",
                             "loopback",
                             "impostor",
                             "ip",
                             "ipv6",
                             "icmp",
                             "icmpv6",
                             "tcp",
                             "udp",
                             "ip.hdrlength",
                             "ip.tos",
                             "ip.length",
                             "ip.id",
                             "ip.df",
                             "ip.mf",
                             "ip.fragoff",
                             "ip.ttl",
                             "ip.protocol",
                             "ip.checksum",
                             "ip.srcaddr",
                             "ip.dstaddr",
                             "ipv6.trafficclass",
                             "ipv6.flowlabel",
                             "ipv6.length",
                             "ipv6.nexthdr",
                             "ipv6.hoplimit",
                             "ipv6.srcaddr",
                             "ipv6.dstaddr",
                             "icmp.type",
                             "icmp.code",
                             "icmp.checksum",
                             "icmp.body",
                             "icmpv6.type",
                             "icmpv6.code",
                             "icmpv6.checksum",
                             "icmpv6.body",
                             "tcp.srcport",
                             "tcp.dstport",
                             "tcp.seqnum",
                             "tcp.acknum",
                             "tcp.hdrlength",
                             "tcp.urg",
                             "tcp.ack",
                             "tcp.psh",
                             "tcp.rst",
                             "tcp.syn",
                             "tcp.fin",
                             "tcp.window",
                             "tcp.checksum",
                             "tcp.urgptr",
                             "tcp.payloadlength",
                             "udp.srcport",
                             "udp.dstport",
                             "udp.length",
                             "udp.checksum",
                             "udp.payloadlength"};
constexpr std::array kOperators{"==", "!=", "<=", ">=", "=", "<", ">"};

enum class Kind { end, word, value, operation, and_, or_, not_, open, close, bad };

struct Token {
    Kind kind;
    std::string text;  // in lower case
    unsigned position;
};

bool is_word_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '_';
}

bool is_number(const std::string& text) {
    const bool hexadecimal = text.starts_with("0x") && text.size() > 2;
    const auto digits = std::string_view(text).substr(hexadecimal ? 2 : 0);
    return !digits.empty() && std::ranges::all_of(digits, [&](char c) {
        return hexadecimal ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c));
    });
}

Kind kind_of_word(const std::string& word) {
    if (word == "and") return Kind::and_;
    if (word == "or") return Kind::or_;
    if (word == "not") return Kind::not_;
    if (word == "true" || word == "false" || std::ranges::find(kFields, word) != kFields.end()) return Kind::word;
    if (is_number(word) || common::IpAddress::parse(word)) return Kind::value;
    return Kind::bad;
}

class Lexer {
public:
    explicit Lexer(std::string_view filter) : filter_(filter) {}

    Token next() {
        while (at_ < filter_.size() && std::isspace(static_cast<unsigned char>(filter_[at_]))) ++at_;
        const auto start = static_cast<unsigned>(at_);
        if (at_ == filter_.size()) return {Kind::end, "", start};
        for (const auto& [text, kind] : {std::pair{"&&", Kind::and_}, {"||", Kind::or_}}) {
            if (filter_.substr(at_).starts_with(text)) return at_ += 2, Token{kind, text, start};
        }
        for (const char* operation : kOperators) {
            if (filter_.substr(at_).starts_with(operation)) {
                at_ += std::string_view(operation).size();
                return {Kind::operation, operation, start};
            }
        }
        const char c = filter_[at_];
        if (c == '!' || c == '(' || c == ')') {
            ++at_;
            return {c == '!' ? Kind::not_ : c == '(' ? Kind::open : Kind::close, std::string(1, c), start};
        }
        std::string word;
        while (at_ < filter_.size() && is_word_character(filter_[at_]))
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(filter_[at_++])));
        if (word.empty()) return ++at_, Token{Kind::bad, std::string(1, c), start};
        return {kind_of_word(word), word, start};
    }

private:
    std::string_view filter_;
    size_t at_ = 0;
};

// Recursive descent, with "not" binding tighter than "and", and "and" than "or".
class Parser {
public:
    explicit Parser(std::string_view filter) : lexer_(filter), token_(lexer_.next()) {}

    std::optional<FilterError> check() {
        disjunction();
        if (!error_ && token_.kind != Kind::end) fail("Unexpected token");
        return error_;
    }

private:
    void disjunction() {
        conjunction();
        while (!error_ && token_.kind == Kind::or_) {
            advance();
            conjunction();
        }
    }

    void conjunction() {
        negation();
        while (!error_ && token_.kind == Kind::and_) {
            advance();
            negation();
        }
    }

    void negation() {
        while (token_.kind == Kind::not_) advance();
        primary();
    }

    void primary() {
        if (error_) return;
        if (token_.kind == Kind::open) {
            advance();
            disjunction();
            if (error_) return;
            if (token_.kind != Kind::close) return fail("Expected a ')'");
            return advance();
        }
        if (token_.kind != Kind::word) return fail(token_.kind == Kind::bad ? "Unknown field" : "Expected a test");
        const bool is_constant = token_.text == "true" || token_.text == "false";
        advance();
        if (is_constant || token_.kind != Kind::operation) return;
        advance();
        if (token_.kind != Kind::value && token_.text != "true" && token_.text != "false")
            return fail("Expected a value");
        advance();
    }

    void advance() { token_ = lexer_.next(); }
    void fail(const char* text) { error_ = FilterError{text, token_.position}; }

    Lexer lexer_;
    Token token_;
    std::optional<FilterError> error_;
};

}  // namespace

std::optional<FilterError> check_filter_grammar(std::string_view filter) {
    return Parser(filter).check();
}
