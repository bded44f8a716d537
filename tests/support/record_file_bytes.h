#pragma once

// Record-file streams written by hand for the codec's tests, and a scanner that lists a
// stream's opcodes without the codec's help.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test {

// Builds a byte string piece by piece: hex("80 04").text("ssn").frame(...).
class Bytes {
public:
    Bytes() = default;

    // Hexadecimal byte values separated by spaces.
    Bytes& hex(std::string_view digits);
    // Raw bytes.
    Bytes& raw(std::string_view bytes);
    // An unsigned little-endian number of `width` bytes.
    Bytes& le(std::uint64_t value, std::size_t width);
    // 0x8C, the one-byte length, the bytes, 0x94.
    Bytes& text(std::string_view utf8);
    // 0x95, the eight-byte length, then `content`.
    Bytes& frame(const Bytes& content);
    Bytes& append(const Bytes& more);

    const std::string& str() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

inline Bytes hex(std::string_view digits) {
    return Bytes().hex(digits);
}

// One opcode of a stream: where it stands, the opcode, and its argument bytes.
struct Token {
    std::size_t offset;
    unsigned char op;
    std::string args;
};

// The opcodes of a stream in order, frame headers included; empty when an opcode is unknown or
// cut short. Only the opcodes of the record-file table are known.
std::vector<Token> scan(std::string_view stream);

// A frame of a stream: where its header stands and how many content bytes follow it.
struct FrameSpan {
    std::size_t header;
    std::size_t length;
};
std::vector<FrameSpan> frames_of(const std::vector<Token>& tokens);

// Whether the opcode begins an object (a key, a record, a field name or value, a reference).
bool begins_object(unsigned char op);

// The sizes of the outer map's batches: the keys between each 0x28 and 0x75 at the outermost
// level. Empty when the outer map is written without batches.
std::vector<std::size_t> outer_batches(const std::vector<Token>& tokens);

// The bytes as hexadecimal values separated by spaces, as hex() takes them.
std::string to_hex(std::string_view bytes);

// A hex dump of the first differing region, for failure messages.
std::string first_difference(std::string_view actual, std::string_view expected);

} // namespace qm::test
