/*
 * Makes text fit to show in messages by escaping its control characters. quotedText cuts the raw
 * text first and escapes only the piece it keeps, so no escape is split and the length it states
 * is that of the original.
 */
#include "shown_text.h"

namespace zelmor {

namespace {

bool isControl(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

} // namespace

bool isControlCharacter(QChar c)
{
    return isControl(c.unicode());
}

QString shownText(const QString &text)
{
    qsizetype controls = 0;
    for (const QChar c : text)
        controls += isControl(c.unicode()) ? 1 : 0;
    if (controls == 0)
        return text;
    static const char kHex[] = "0123456789ABCDEF";
    QString shown;
    // Each escape puts four characters in place of one, hence three extra per control character.
    shown.reserve(text.size() + 3 * controls);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (isControl(unit)) {
            shown += QLatin1String("\\x");
            // Two digits suffice because isControl admits nothing above 0x9F: ESC, 0x1B, gives 1
            // and B.
            shown += QLatin1Char(kHex[unit >> 4]);
            shown += QLatin1Char(kHex[unit & 0xF]);
        } else {
            shown += c;
        }
    }
    return shown;
}

QString quotedText(const QString &text)
{
    if (text.size() <= kQuotedLength)
        return QLatin1Char('"') + shownText(text) + QLatin1Char('"');
    return QStringLiteral("\"%1…\" (%2)")
        .arg(shownText(text.left(kQuotedLength)),
             counted(text.size(), QStringLiteral("character")));
}

QString counted(qsizetype count, const QString &thing)
{
    return QStringLiteral("%1 %2%3").arg(QString::number(count), thing, count == 1 ? "" : "s");
}

} // namespace zelmor
