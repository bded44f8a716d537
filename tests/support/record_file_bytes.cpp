/*
 * Builds record-file byte strings piece by piece and takes them apart again, so that tests can
 * state exact bytes and inspect encoded ones. The building calls append to one buffer and return
 * the same object, so they chain in output order. Going the other way, a scan cuts bytes into
 * opcodes with their arguments, and the frame and batch helpers work on that token list rather
 * than on raw bytes. None of this runs the opcodes: there is no stack or memo here.
 */
#include "support/record_file_bytes.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace qm::test {

// Spaces may stand between pairs but not inside one, since two characters are consumed at a time:
// "80 04" and "8004" both append two bytes.
Bytes& Bytes::hex(std::string_view digits) {
    std::size_t i = 0;
    while (i < digits.size()) {
        if (digits[i] == ' ') {
            ++i;
            continue;
        }
        m_bytes.push_back(
            static_cast<char>(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return *this;
}

Bytes& Bytes::raw(std::string_view bytes) {
    m_bytes.append(bytes);
    return *this;
}

// Least significant byte first: le(300, 2) appends 2C 01. Bits above the width are dropped without
// an error.
Bytes& Bytes::le(std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i, value >>= 8)
        m_bytes.push_back(static_cast<char>(value & 0xFF));
    return *this;
}

// The length has to fit the single byte after 0x8C, hence the limit. The closing 0x94 also stores
// the text in the memo, so each call uses up a memo index.
Bytes& Bytes::text(std::string_view utf8) {
    if (utf8.size() > 255)
        throw std::invalid_argument("Bytes::text takes texts of up to 255 bytes");
    m_bytes.push_back(static_cast<char>(0x8C));
    m_bytes.push_back(static_cast<char>(utf8.size()));
    m_bytes.append(utf8);
    m_bytes.push_back(static_cast<char>(0x94));
    return *this;
}

Bytes& Bytes::frame(const Bytes& content) {
    m_bytes.push_back(static_cast<char>(0x95));
    le(content.size(), 8);
    m_bytes.append(content.str());
    return *this;
}

Bytes& Bytes::append(const Bytes& more) {
    m_bytes.append(more.str());
    return *this;
}

namespace {

std::uint64_t le_value(std::string_view bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return v;
}

} // namespace

// All or nothing: an unknown opcode or a cut-off argument discards the tokens found so far, so an
// empty result means either failure or empty input.
std::vector<Token> scan(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto op = static_cast<unsigned char>(s[pos]);
        std::size_t fixed = 0;
        switch (op) {
        case 0x7D:
        case 0x94:
        case 0x28:
        case 0x75:
        case 0x73:
        case 0x4E:
        case 0x2E:
            break;
        case 0x80:
        case 0x71:
        case 0x68:
        case 0x4B:
        case 0x8A:
        case 0x8C:
            fixed = 1;
            break;
        case 0x4D:
            fixed = 2;
            break;
        case 0x72:
        case 0x6A:
        case 0x4A:
        case 0x58:
            fixed = 4;
            break;
        case 0x95:
            fixed = 8;
            break;
        default:
            return {};
        }
        if (s.size() - pos - 1 < fixed)
            return {};
        // The length prefix stays in the arguments: 8C 02 61 62 gives three argument bytes and
        // advances by four.
        std::size_t extra = 0;
        if (op == 0x8A || op == 0x8C)
            extra = static_cast<unsigned char>(s[pos + 1]);
        else if (op == 0x58)
            extra = static_cast<std::size_t>(le_value(s.substr(pos + 1, 4)));
        if (s.size() - pos - 1 - fixed < extra)
            return {};
        tokens.push_back({pos, op, std::string(s.substr(pos + 1, fixed + extra))});
        pos += 1 + fixed + extra;
    }
    return tokens;
}

// The length excludes the frame's own nine bytes of opcode and size.
std::vector<FrameSpan> frames_of(const std::vector<Token>& tokens) {
    std::vector<FrameSpan> frames;
    for (const Token& t : tokens)
        if (t.op == 0x95)
            frames.push_back({t.offset, static_cast<std::size_t>(le_value(t.args))});
    return frames;
}

bool begins_object(unsigned char op) {
    switch (op) {
    case 0x7D:
    case 0x4B:
    case 0x4D:
    case 0x4A:
    case 0x8A:
    case 0x8C:
    case 0x58:
    case 0x4E:
    case 0x68:
    case 0x6A:
        return true;
    default:
        return false;
    }
}

// Only integers directly above an outermost mark count, which are the row keys when each record's
// fields sit in their own 0x28 ... 0x75 pair.
std::vector<std::size_t> outer_batches(const std::vector<Token>& tokens) {
    std::vector<std::size_t> batches;
    int depth = 0;
    for (const Token& t : tokens) {
        if (t.op == 0x28) {
            if (depth == 0)
                batches.push_back(0);
            ++depth;
        } else if (t.op == 0x75) {
            --depth;
        } else if (depth == 1 && (t.op == 0x4B || t.op == 0x4D || t.op == 0x4A || t.op == 0x8A)) {
            ++batches.back();
        }
    }
    return batches;
}

std::string to_hex(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (const char c : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X",
                      static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

// When one input is a prefix of the other, the index is the shorter size and that side's dump is
// empty.
std::string first_difference(std::string_view actual, std::string_view expected) {
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    auto dump = [i](std::string_view s) { return to_hex(s.substr(std::min(i, s.size()), 16)); };
    return "sizes " + std::to_string(actual.size()) + " / " + std::to_string(expected.size()) +
           ", first difference at byte " + std::to_string(i) + ": actual [" + dump(actual) +
           "] expected [" + dump(expected) + "]";
}

} // namespace qm::test
