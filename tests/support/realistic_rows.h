#pragma once

// Rows shaped like the register's employees, for the codec's tests, its benchmark and its fuzz
// seeds. Header-only and Qt-free, so that each of them can use it without linking anything.

#include "core/rows/employee_record.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qm::test {

// Names and job titles from short lists, random letters and digits for the rest, so that most
// texts are 5 to 25 bytes long; keyed 0, 1, 2, ... and the same for the same arguments.
// With gap_every n above 0, every nth row (row 0 first) has an empty home address and an empty
// skills text, and the row after it a skills text of one character, as rows that come from
// elsewhere may have.
inline RecordSet realistic_rows(std::size_t count, std::size_t gap_every = 0) {
    static const char* const kNames[] = {"Alice Example",  "Bob Example", "Chandra Okafor",
                                         "Dmitri Weiß",    "Eun-ji Park", "Farah Haddad",
                                         "Goran Petrovic", "Hana Yoshida"};
    static const char* const kPositions[] = {"Manager\n", "Clerk\n", "Accountant\n",
                                             "Warehouse Lead\n", "Software Engineer\n"};
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state](unsigned bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<unsigned>(state % bound);
    };
    auto letters = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned r = next(52);
            s.push_back(static_cast<char>(r < 26 ? 'a' + r : 'A' + (r - 26)));
        }
        return s;
    };
    auto digits = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(static_cast<char>('0' + next(10)));
        return s;
    };
    RecordSet rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = kNames[next(8)];
        std::string email = name.substr(0, name.find(' ')) + "@" + letters(1 + next(9)) + ".com";
        EmployeeRecord r;
        r.reserve(9);
        r.set("employee_id", static_cast<std::int64_t>(i + 2));
        r.set("employee_name", name);
        r.set("password", letters(5 + next(11)));
        r.set("position", std::string(kPositions[next(5)]));
        r.set("ssn", digits(2) + "-" + digits(3) + "-" + digits(4));
        r.set("home_address", std::to_string(1000 + next(9001)) + " " + letters(5 + next(11)));
        r.set("email", std::move(email));
        std::string phone = "(";
        phone.append(digits(3)).append(") ").append(digits(3)).append("-").append(digits(4));
        r.set("phone_number", std::move(phone));
        r.set("skills", std::string(kPositions[next(5)]));
        if (gap_every > 0 && i % gap_every == 0) {
            r.set("home_address", Value{});
            r.set("skills", std::string());
        } else if (gap_every > 0 && i % gap_every == 1) {
            r.set("skills", letters(1));
        }
        rows.set(static_cast<std::int64_t>(i), std::move(r));
    }
    return rows;
}

} // namespace qm::test
