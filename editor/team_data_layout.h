#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Where the team data lies in the decompressed game file (the working copy), how its bytes become
// text and back, and the in-place writes. Every other byte of the file is left alone.
namespace zelmor::layout {

constexpr int kTeamCount = 325;

// Team records: name from record byte 0, cut at the first zero byte; short name at bytes 70..72.
constexpr qint32 kFirstRecordOffset = 150;
constexpr qint32 kRecordSize = 156;
constexpr qint32 kShortNameInRecord = 70;
constexpr int kShortNameLength = 3;
// A name write zeroes the record bytes after the name up to and including this one.
constexpr qint32 kLastClearedNameByte = 67;
// Longer names would leave no zero byte in front of the short name, or run over it.
constexpr int kMaxNameLength = 64;

// Banner slot table: the first byte of each 12-byte entry is the team's slot, 0..255.
constexpr qint32 kFirstSlotOffset = 54512;
constexpr qint32 kSlotEntrySize = 12;

// The smallest working copy that holds every byte the editor reads (the last slot byte).
constexpr qint32 kMinWorkingCopySize = kFirstSlotOffset + kSlotEntrySize * (kTeamCount - 1) + 1;

constexpr bool isTeamIndex(int team)
{
    return team >= 0 && team < kTeamCount;
}
constexpr qint32 nameOffset(int team)
{
    return kFirstRecordOffset + kRecordSize * team;
}
constexpr qint32 shortNameOffset(int team)
{
    return nameOffset(team) + kShortNameInRecord;
}
constexpr qint32 slotOffset(int team)
{
    return kFirstSlotOffset + kSlotEntrySize * team;
}
// Slot places are also known by their 1-based position (offset plus one).
constexpr qint32 slotPosition(int team)
{
    return slotOffset(team) + 1;
}

// Bytes -> text through Windows-1252, up to (not including) the first zero byte.
QString decodeText(const char *bytes, qsizetype size);

// Text -> Windows-1252 bytes, one per character. Fails, naming the first character that the
// code page cannot hold, and leaves *bytes untouched.
bool encodeText(const QString &text, QByteArray *bytes, QString *error);

// The two text fields of a team record.
enum class TextField { Name, ShortName };

// The one rule set for a text to be written into a field, used by Save and by the table of
// changes alike: at most kMaxNameLength (name) or kShortNameLength (short name) characters,
// every character in Windows-1252, and no zero character (the game would cut the text short
// there at its next read). Every rule the text breaks, each a sentence naming the text and, for
// a character, its place; empty when the text may be written.
QStringList textProblems(const QString &text, TextField field);

// One team as the working copy holds it.
struct Team
{
    QString name;
    QString shortName;
    quint8 slot = 0;
};

// The one reader of the teams: the kTeamCount teams of a working copy, in index order. data must
// hold at least kMinWorkingCopySize bytes.
QList<Team> readTeams(const QByteArray &data);

// Readers over the whole working copy. data must hold at least kMinWorkingCopySize bytes and
// team must be a team index.
QString readName(const QByteArray &data, int team);
QString readShortName(const QByteArray &data, int team);
quint8 readSlot(const QByteArray &data, int team);

// In-place writers. Each opens the existing working copy at path, writes only the bytes named,
// and closes it; it never creates, truncates or grows the file. On failure nothing is written
// and *error says what is wrong and with which file.
//
// A name is written at the record's start and followed by zero bytes up to record byte
// kLastClearedNameByte. A text that breaks a rule of textProblems() is refused.
bool writeName(const QString &path, int team, const QString &name, QString *error);
// Writes the short name's characters (at most three) and nothing else: no zero byte is added and
// the remaining bytes of the field keep their content.
bool writeShortName(const QString &path, int team, const QString &shortName, QString *error);
// Name and short name of one team, both checked before either is written.
bool writeTeamNames(const QString &path, int team, const QString &name, const QString &shortName,
                    QString *error);
bool writeSlot(const QString &path, int team, quint8 slot, QString *error);

} // namespace zelmor::layout
