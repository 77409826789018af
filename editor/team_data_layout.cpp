/*
 * Converts team names, short names and slots between a working copy's bytes and Qt types. Reading
 * goes from a team's offset straight to the value, for text through decodeText. Writing has two
 * steps: namePatch, shortNamePatch and slotPatch check a value and turn it into bytes at an offset
 * without touching any data, and applyPatches or writePatches then puts a list of such patches
 * into memory or into the file. Both compare the end of the furthest patch with the size before
 * the first byte changes, and neither alters the size.
 */
#include "team_data_layout.h"
#include "shown_path.h"
#include "shown_text.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace zelmor::layout {

namespace {

// Windows-1252 is Latin-1 except for 0x80..0x9F. A fixed table rather than the platform's
// converters: a Qt built without ICU has no Windows-1252 codec, and every name would load empty.
// The five bytes that Windows-1252 leaves undefined map to the C1 controls of the same value, so
// every byte a file holds reads and writes back unchanged.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Byte 0x8A is entry 10 of the table and gives U+0160; byteOf finds the same entry and returns
// 0x80 + 10. Outside the table's range, byte and code point are equal.
char16_t codePointOf(quint8 byte)
{
    return (byte >= 0x80 && byte <= 0x9F) ? kHighControls[byte - 0x80] : char16_t(byte);
}

// The byte for a UTF-16 unit, or -1 when Windows-1252 cannot hold it (surrogates included).
int byteOf(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    // A unit from 0x80 to 0x9F can be stored only when the table lists it as itself: U+0081 gives
    // 0x81, while U+0080 is in no entry and gives -1.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit)
            return 0x80 + i;
    }
    return -1;
}

bool checkTeam(int team, QString *error)
{
    if (isTeamIndex(team))
        return true;
    *error = teamIndexError(team);
    return false;
}

// One past the last byte that the patches touch. An empty list gives 0, which fits data of any
// size.
qint64 endOf(const QList<Patch> &patches)
{
    qint64 end = 0;
    for (const Patch &patch : patches)
        end = std::max<qint64>(end, qint64(patch.offset) + patch.bytes.size());
    return end;
}

// The character at i of text that Windows-1252 cannot hold, as a message names it: "\"ł\"
// (U+0142)", a character beyond U+FFFF whole.
QString unstorableCharacter(const QString &text, qsizetype i)
{
    // A high surrogate takes the next unit with it, so that the message shows a whole character
    // instead of half a pair; the bound covers text that ends in the first half.
    const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QString character = text.mid(i, width);
    const QString code =
        QString::number(character.toUcs4().value(0), 16).toUpper().rightJustified(4, '0');
    return QStringLiteral("\"%1\" (U+%2)").arg(shownText(character), code);
}

QString tooShort(const QString &what, qint64 size, qint64 needed)
{
    return QStringLiteral("%1 holds only %2 bytes, too few for team data ending at byte %3. "
                          "Open the game file again.")
        .arg(what, QString::number(size), QString::number(needed));
}

bool checkedBytes(const QString &text, TextField field, QByteArray *bytes, QString *error)
{
    // All broken rules go into one message. Past this test the text is short enough that the
    // padding counts in namePatch and shortNamePatch cannot be negative.
    const QStringList problems = textProblems(text, field);
    if (!problems.isEmpty()) {
        *error = problems.join(QLatin1Char(' '));
        return false;
    }
    return encodeText(text, bytes, error);
}

} // namespace

QString teamIndexError(int team)
{
    return QStringLiteral("There is no team %1; teams are numbered 0 to %2.")
        .arg(team)
        .arg(kTeamCount - 1);
}

QString decodeText(const char *bytes, qsizetype size)
{
    // The text ends at the first zero byte within size; without one, all size bytes count, as for
    // a short name of three letters.
    const void *zero = std::memchr(bytes, 0, size_t(size));
    if (zero)
        size = static_cast<const char *>(zero) - bytes;
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(codePointOf(static_cast<quint8>(bytes[i])));
    return text;
}

bool encodeText(const QString &text, QByteArray *bytes, QString *error)
{
    // Filled aside and handed over at the end, so a refused character leaves the caller's bytes
    // alone. A zero character passes here as byte 0; textProblems is what refuses it.
    QByteArray encoded(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = byteOf(text.at(i).unicode());
        if (byte < 0) {
            *error = QStringLiteral("The character %1 cannot be stored in the game file, which "
                                    "holds Windows-1252 text only. Replace it and try again.")
                         .arg(unstorableCharacter(text, i));
            return false;
        }
        encoded[i] = char(byte);
    }
    *bytes = encoded;
    return true;
}

QStringList textProblems(const QString &text, TextField field)
{
    const bool name = field == TextField::Name;
    const QString what = name ? QStringLiteral("name") : QStringLiteral("short name");
    const int maxLength = name ? kMaxNameLength : kShortNameLength;
    QStringList found;
    if (text.size() > maxLength)
        found << QStringLiteral("The %1 %2 is too long: at most %3 characters fit.")
                     .arg(what, quotedText(text), QString::number(maxLength));
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        found << QStringLiteral("The %1 holds a zero character at character %2, where the game "
                                "would cut it short.")
                     .arg(what)
                     .arg(zero + 1);
    // The field is named: a table's refusal and the window's both say which text to mend.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (byteOf(text.at(i).unicode()) < 0) {
            found << QStringLiteral("The %1 %2 holds the character %3, which cannot be stored in "
                                    "the game file: it holds Windows-1252 text only. Replace it "
                                    "and try again.")
                         .arg(what, quotedText(text), unstorableCharacter(text, i));
            break;
        }
    }
    return found;
}

QList<Team> readTeams(const QByteArray &data)
{
    QList<Team> teams;
    teams.reserve(kTeamCount);
    for (int team = 0; team < kTeamCount; ++team)
        teams.append({readName(data, team), readShortName(data, team), readSlot(data, team)});
    return teams;
}

QString readName(const QByteArray &data, int team)
{
    Q_ASSERT(data.size() >= kMinWorkingCopySize && isTeamIndex(team));
    // The limit is the whole 156-byte record, not the 70-byte name field, so a name with no zero
    // byte in its field reads on into the short name. The last record ends at 150 + 156 * 325 =
    // 50850, inside the smallest working copy.
    return decodeText(data.constData() + nameOffset(team), kRecordSize);
}

QString readShortName(const QByteArray &data, int team)
{
    Q_ASSERT(data.size() >= kMinWorkingCopySize && isTeamIndex(team));
    return decodeText(data.constData() + shortNameOffset(team), kShortNameLength);
}

quint8 readSlot(const QByteArray &data, int team)
{
    Q_ASSERT(data.size() >= kMinWorkingCopySize && isTeamIndex(team));
    // Team 324 reads byte 54512 + 12 * 324 = 58400, the last one that kMinWorkingCopySize covers.
    return static_cast<quint8>(data.at(slotOffset(team)));
}

QByteArray nameField(const QByteArray &data, int team)
{
    Q_ASSERT(data.size() >= kMinWorkingCopySize && isTeamIndex(team));
    return data.mid(nameOffset(team), kNameFieldSize);
}

QByteArray shortNameField(const QByteArray &data, int team)
{
    Q_ASSERT(data.size() >= kMinWorkingCopySize && isTeamIndex(team));
    return data.mid(shortNameOffset(team), kShortNameLength);
}

// A name of 10 characters gets 58 zeros and one of 64 gets 4: the patch is 68 bytes long in each
// case, and record bytes 68 and 69 keep what they hold. For team 2 it goes to offset 150 + 156 * 2
// = 462.
bool namePatch(int team, const QString &name, Patch *patch, QString *error)
{
    QByteArray bytes;
    if (!checkTeam(team, error) || !checkedBytes(name, TextField::Name, &bytes, error))
        return false;
    // The zeros keep the name terminated however long the previous name was.
    bytes.append(kLastClearedNameByte + 1 - bytes.size(), '\0');
    *patch = {nameOffset(team), bytes};
    return true;
}

// The patch is three bytes long for every accepted text: one letter gets two zeros, three letters
// get none. For team 2 it goes to offset 462 + 70 = 532.
bool shortNamePatch(int team, const QString &shortName, Patch *patch, QString *error)
{
    QByteArray bytes;
    if (!checkTeam(team, error) || !checkedBytes(shortName, TextField::ShortName, &bytes, error))
        return false;
    // A zero ends a short name early; without one the old name's last letters would stay.
    bytes.append(kShortNameLength - bytes.size(), '\0');
    *patch = {shortNameOffset(team), bytes};
    return true;
}

bool slotPatch(int team, quint8 slot, Patch *patch, QString *error)
{
    if (!checkTeam(team, error))
        return false;
    *patch = {slotOffset(team), QByteArray(1, char(slot))};
    return true;
}

bool applyPatches(QByteArray *data, const QList<Patch> &patches, QString *error)
{
    const qint64 needed = endOf(patches);
    if (data->size() < needed) {
        *error = tooShort(QStringLiteral("The working copy"), data->size(), needed);
        return false;
    }
    // Each run is replaced by one of equal length, so the offsets of later patches stay right.
    // Where two patches overlap, the later one wins.
    for (const Patch &patch : patches)
        data->replace(patch.offset, patch.bytes.size(), patch.bytes);
    return true;
}

bool writePatches(const QString &path, const QList<Patch> &patches, QString *error)
{
    QFile file(path);
    // ReadWrite keeps the present contents, where WriteOnly alone would truncate them;
    // ExistingOnly makes a missing file an error instead of a new empty one.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        *error = QStringLiteral("Cannot open the working copy %1 for writing: %2")
                     .arg(shownPath(path), file.errorString());
        return false;
    }
    // A write past the end would grow the file instead of editing it.
    const qint64 needed = endOf(patches);
    if (file.size() < needed) {
        *error = tooShort(QStringLiteral("The working copy %1").arg(shownPath(path)), file.size(),
                          needed);
        return false;
    }
    for (const Patch &patch : patches) {
        if (!file.seek(patch.offset) || file.write(patch.bytes) != patch.bytes.size()) {
            *error = QStringLiteral("Writing to the working copy %1 failed: %2")
                         .arg(shownPath(path), file.errorString());
            return false;
        }
    }
    // QFile buffers what it writes, so a full disk may show only here; close() returns nothing
    // that could report it.
    if (!file.flush()) {
        *error = QStringLiteral("Writing to the working copy %1 failed: %2")
                     .arg(shownPath(path), file.errorString());
        return false;
    }
    file.close();
    return true;
}

bool writeTeamNames(const QString &path, int team, const QString &name, const QString &shortName,
                    QString *error)
{
    Patch namePart;
    Patch shortPart;
    return namePatch(team, name, &namePart, error) &&
           shortNamePatch(team, shortName, &shortPart, error) &&
           writePatches(path, {namePart, shortPart}, error);
}

bool writeSlot(const QString &path, int team, quint8 slot, QString *error)
{
    Patch patch;
    return slotPatch(team, slot, &patch, error) && writePatches(path, {patch}, error);
}

} // namespace zelmor::layout
