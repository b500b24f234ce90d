/*
 * Copies a text, replacing each control character with \xHH in upper-case hex.
 */
#include "terminal_text.h"

namespace {

bool isControl(char16_t c, bool keepLineBreaks) {
    if (keepLineBreaks && (c == u'\n' || c == u'\t')) {
        return false;
    }
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

}  // namespace

QString terminalSafe(const QString& text, bool keepLineBreaks) {
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c.unicode(), keepLineBreaks)) {
            // Short codes are padded to two digits: 0x7 becomes \x07, and 0x1B becomes \x1B.
            safe += QStringLiteral("\\x") +
                    QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            safe += c;
        }
    }
    return safe;
}
