/*
 * Fills a store with generated employees, mixing random characters with lines read from two word
 * lists. Both lists are opened and checked before the first record, then read on from record to
 * record, so each record takes the lines after those of the one before. One random generator is
 * likewise shared by the whole run, which makes the order of draws part of the result: the same
 * seed and lists give the same records.
 */
#include "core/rules/sample_records.h"

#include "core/trace/console.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

namespace qm {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

// Uniform draws from closed ranges and character sets.
class UniformDraws {
public:
    // Holds the caller's generator by reference, so each draw advances it and it must outlive this
    // object.
    explicit UniformDraws(std::mt19937& random) : m_random(random) {}

    int number(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    // The set must not be empty, as the last index is its size minus one.
    std::string chars(std::string_view set, int count) {
        std::string out;
        out.reserve(static_cast<std::size_t>(count));
        std::uniform_int_distribution<std::size_t> pick(0, set.size() - 1);
        for (int i = 0; i < count; ++i)
            out.push_back(set[pick(m_random)]);
        return out;
    }

private:
    std::mt19937& m_random;
};

// ICU's white space property leaves out U+001C to U+001F, so they are added here.
bool is_space(UChar32 c) {
    return u_isUWhiteSpace(c) || (c >= 0x1C && c <= 0x1F);
}

EmployeeRecord make_sample(std::int64_t id, WordList& names, WordList& positions,
                           UniformDraws& draw) {
    const int text_length = draw.number(5, 15);
    const int email_length = draw.number(12, 20);
    const int house_number = draw.number(1000, 10000);

    EmployeeRecord record;
    record.reserve(kColumns.size());
    // Leaving out the unused draws would shift the generator and change later values for a given
    // seed.
    for (std::string_view field : kColumns) {
        // Every field draws all four texts afresh, in this order, and uses the one it needs.
        std::string letters = draw.chars(kLetters, text_length);
        std::string ssn_digits = draw.chars(kDigits, 11);
        std::string phone_digits = draw.chars(kDigits, 14);
        std::string email_letters = draw.chars(kLetters, email_length);

        Value value;
        if (field == "employee_id") {
            value = id;
        } else if (field == "employee_name") {
            value = strip(names.next_line());
        } else if (field == "password") {
            value = std::move(letters);
        } else if (field == "position" || field == "skills") {
            value = positions.next_line();
        } else if (field == "ssn") {
            // 12345678901 becomes 12-456-8901: eleven characters with two hyphens, as
            // ssn_well_formed() asks.
            ssn_digits[2] = '-';
            ssn_digits[6] = '-';
            value = std::move(ssn_digits);
        } else if (field == "home_address") {
            value = std::to_string(house_number) + " " + letters;
        } else if (field == "email") {
            // A length of 12 to 20 gives a domain part of 1 to 9 letters, taken from index 10 on.
            const auto part = email_letters.substr(10, static_cast<std::size_t>(email_length - 11));
            value = strip(names.next_line()) + "@" + part + ".com";
        } else if (field == "phone_number") {
            // 12345678901234 becomes (234) 789-1234, fourteen characters with each separator
            // phone_well_formed() looks for.
            phone_digits[0] = '(';
            phone_digits[4] = ')';
            phone_digits[5] = ' ';
            phone_digits[9] = '-';
            value = std::move(phone_digits);
        }
        record.set(std::string(field), std::move(value));
    }
    return record;
}

} // namespace

// Binary mode keeps the platform from translating line breaks, which next_line() folds itself.
WordList::WordList(const std::filesystem::path& path) : m_file(path, std::ios::binary) {}

std::string WordList::next_line() {
    std::string line;
    if (!m_file.is_open())
        return line;
    // Reading through the buffer handles each byte, breaks included, without touching the stream's
    // state flags.
    std::streambuf* buffer = m_file.rdbuf();
    using Traits = std::streambuf::traits_type;
    for (;;) {
        const auto c = buffer->sbumpc();
        // A last line without a break comes back without a line feed; the call after it finds the
        // end at once and returns an empty text.
        if (Traits::eq_int_type(c, Traits::eof()))
            return line;
        if (c == '\n') {
            line.push_back('\n');
            return line;
        }
        if (c == '\r') {
            // Peeks before consuming, so a lone CR leaves the next line's first character in
            // place.
            if (buffer->sgetc() == '\n')
                buffer->sbumpc();
            line.push_back('\n');
            return line;
        }
        line.push_back(Traits::to_char_type(c));
    }
}

std::string strip(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // A malformed sequence decodes to a negative value; it ends the trimming and is kept.
        if (c < 0 || !is_space(c))
            break;
        begin = next;
    }
    std::int32_t end = length;
    // Stopping at begin means that text made up of white space alone gives an empty result.
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !is_space(c))
            break;
        end = previous;
    }
    return std::string(
        text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

bool create_rand_records(const std::filesystem::path& resource_folder,
                         const StoreFactory& open_store, std::string_view source_unit,
                         std::mt19937& random) {
    trace({"querydata", source_unit});
    // Without a resource folder a relative name would find whatever the working folder holds.
    if (resource_folder.empty()) {
        trace({"Cannot open word lists: no resource folder - no sample records generated"});
        return false;
    }
    const std::filesystem::path names_path = resource_folder / kNamesFile;
    const std::filesystem::path positions_path = resource_folder / kPositionsFile;
    WordList names(names_path);
    WordList positions(positions_path);
    // The names list is checked first, so when both are missing that is the one reported.
    const std::filesystem::path* missing = !names.is_open()       ? &names_path
                                           : !positions.is_open() ? &positions_path
                                                                  : nullptr;
    if (missing) {
        trace({"Cannot open word list", missing->string(), "- no sample records generated"});
        return false;
    }

    UniformDraws draw(random);
    for (std::int64_t id = kFirstSampleId; id <= kLastSampleId; ++id) {
        EmployeeRecord record = make_sample(id, names, positions, draw);
        auto store = open_store();
        // The store has printed why it could not be opened; the rest is abandoned.
        if (!store)
            return false;
        // MissingField ends the run; other outcomes go on to the next identifier. Earlier inserts
        // are not undone here.
        if (store->insert(record) == Outcome::MissingField)
            return false;
    }
    return true;
}

bool create_rand_records(const std::filesystem::path& resource_folder,
                         const StoreFactory& open_store, std::string_view source_unit) {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    std::mt19937 random(seed);
    return create_rand_records(resource_folder, open_store, source_unit, random);
}

} // namespace qm
