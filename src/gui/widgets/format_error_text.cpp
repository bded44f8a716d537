/*
 * Maps each field kind to the title and text of its error box, which FormFlags::validation() hands
 * to its callback.
 */
#include "gui/widgets/format_error_text.h"

namespace qm::gui {

FormatErrorText format_error_text(FieldKind kind) {
    switch (kind) {
    case FieldKind::Ssn:
        return {QStringLiteral("Invalid SSN Format"),
                QStringLiteral("The SSN You Entered is in an Invalid Format\n\nCORRECT FORMAT:\n"
                               "AA-AAA-AAAA\n\nPlease Try Again.")};
    case FieldKind::PhoneNumber:
        // The example is a number the check accepts: three digits in brackets, three, four.
        return {QStringLiteral("Invalid Phone Format"),
                QStringLiteral("The Phone Number You Entered is in an Invalid Format.\n\n"
                               "Correct Format:\n(123) 456-7890\n\nPlease Try Again.")};
    case FieldKind::Email:
        // Email leaves the switch for the final return, so every path returns and a value outside
        // the three kinds would get the e-mail texts.
        break;
    }
    return {QStringLiteral("Invalid Email"),
            QStringLiteral("The email you entered is invalid.\n\n Please Try Again.")};
}

} // namespace qm::gui
