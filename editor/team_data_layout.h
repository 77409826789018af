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
// The name's whole field: the record's bytes in front of the short name.
constexpr qint32 kNameFieldSize = kShortNameInRecord;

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

// The refusal of a number that is no team index.
QString teamIndexError(int team);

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
// there at its next read). Every rule the text breaks, each a sentence naming the text (quoted
// as quotedText does: a long text is cut, its length given) and, for a character, its place;
// a character outside Windows-1252 is always the last sentence. Empty when the text may be
// written.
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
// The bytes of a whole field as they stand, what follows the first zero byte included.
QByteArray nameField(const QByteArray &data, int team);
QByteArray shortNameField(const QByteArray &data, int team);

// One run of bytes that an edit puts at an offset of the working copy.
struct Patch
{
    qint32 offset = 0;
    QByteArray bytes;
};

// The one writer of each field: the bytes that writing it puts into the working copy. False,
// with *error, when team is no team index or the text breaks a rule of textProblems(); *patch is
// then untouched.
//
// A name goes at the record's start, followed by zero bytes up to record byte
// kLastClearedNameByte.
bool namePatch(int team, const QString &name, Patch *patch, QString *error);
// A short name's characters (at most three) go at the field's start, followed by zero bytes to
// the field's end, so that it reads back exactly as typed: "AB" over "XYZ" reads "AB", not "ABZ",
// and an empty short name reads empty.
bool shortNamePatch(int team, const QString &shortName, Patch *patch, QString *error);
bool slotPatch(int team, quint8 slot, Patch *patch, QString *error);

// Applies patches to the bytes of a working copy held in memory. False, with *error and *data
// untouched, when a patch reaches past its end.
bool applyPatches(QByteArray *data, const QList<Patch> &patches, QString *error);

// Writes patches into the existing working copy at path through one open of it, after checking
// that every one lies inside it; it never creates, truncates or grows the file. On failure
// nothing is written (a failing disk aside) and *error says what is wrong and with which file.
bool writePatches(const QString &path, const QList<Patch> &patches, QString *error);

// In-place writers of the window's single edits (Save, Relink): the patches above, written with
// writePatches(). Name and short name of one team, both checked before either is written.
bool writeTeamNames(const QString &path, int team, const QString &name, const QString &shortName,
                    QString *error);
bool writeSlot(const QString &path, int team, quint8 slot, QString *error);

} // namespace zelmor::layout
