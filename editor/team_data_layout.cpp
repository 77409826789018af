#include "team_data_layout.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <vector>

namespace zelmor::layout {

namespace {

const char *const kCodePage = "windows-1252";

struct Patch
{
    qint32 offset;
    QByteArray bytes;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString teamIndexError(int team)
{
    return QStringLiteral("There is no team %1; teams are numbered 0 to %2.")
        .arg(team)
        .arg(kTeamCount - 1);
}

// Writes all patches through one open of the existing file, after checking that every one of
// them lies inside it: a write past the end would grow the file instead of editing it.
bool applyPatches(const QString &path, const std::vector<Patch> &patches, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        *error = QStringLiteral("Cannot open the working copy %1 for writing: %2")
                     .arg(native(path), file.errorString());
        return false;
    }
    qint64 needed = 0;
    for (const Patch &patch : patches)
        needed = std::max<qint64>(needed, qint64(patch.offset) + patch.bytes.size());
    if (file.size() < needed) {
        *error = QStringLiteral("The working copy %1 holds only %2 bytes, too few for team data "
                                "ending at byte %3. Open the game file again.")
                     .arg(native(path))
                     .arg(file.size())
                     .arg(needed);
        return false;
    }
    for (const Patch &patch : patches) {
        if (!file.seek(patch.offset) || file.write(patch.bytes) != patch.bytes.size()) {
            *error = QStringLiteral("Writing to the working copy %1 failed: %2")
                         .arg(native(path), file.errorString());
            return false;
        }
    }
    if (!file.flush()) {
        *error = QStringLiteral("Writing to the working copy %1 failed: %2")
                     .arg(native(path), file.errorString());
        return false;
    }
    file.close();
    return true;
}

bool namePatch(int team, const QString &name, Patch *patch, QString *error)
{
    if (name.size() > kMaxNameLength) {
        *error = QStringLiteral("The team name \"%1\" has %2 characters, but at most %3 fit. "
                                "Shorten it and save again.")
                     .arg(name)
                     .arg(name.size())
                     .arg(kMaxNameLength);
        return false;
    }
    QByteArray bytes;
    if (!encodeText(name, &bytes, error))
        return false;
    // The zeros keep the name terminated however long the previous name was.
    bytes.append(kLastClearedNameByte + 1 - bytes.size(), '\0');
    *patch = {nameOffset(team), bytes};
    return true;
}

bool shortNamePatch(int team, const QString &shortName, Patch *patch, QString *error)
{
    if (shortName.size() > kShortNameLength) {
        *error = QStringLiteral("The short name \"%1\" has %2 characters, but at most %3 fit.")
                     .arg(shortName)
                     .arg(shortName.size())
                     .arg(kShortNameLength);
        return false;
    }
    QByteArray bytes;
    if (!encodeText(shortName, &bytes, error))
        return false;
    *patch = {shortNameOffset(team), bytes};
    return true;
}

} // namespace

QString decodeText(const char *bytes, qsizetype size)
{
    const void *zero = std::memchr(bytes, 0, size_t(size));
    if (zero)
        size = static_cast<const char *>(zero) - bytes;
    // Setting up a converter costs far more than decoding a name; a load decodes 650 of them.
    thread_local QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes, size));
}

bool encodeText(const QString &text, QByteArray *bytes, QString *error)
{
    QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    QByteArray encoded = encoder.encode(text);
    if (!encoder.hasError() && encoded.size() == text.size()) {
        *bytes = encoded;
        return true;
    }
    // Find the culprit one code point at a time so the message can name it.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString character = text.mid(i, width);
        QStringEncoder single(kCodePage, QStringConverter::Flag::Stateless);
        const QByteArray one = single.encode(character);
        if (single.hasError() || one.size() != 1) {
            const QString code =
                QString::number(character.toUcs4().value(0), 16).toUpper().rightJustified(4, '0');
            *error = QStringLiteral("The character \"%1\" (U+%2) cannot be stored in the game "
                                    "file, which holds Windows-1252 text only. Replace it and "
                                    "try again.")
                         .arg(character, code);
            return false;
        }
        i += width;
    }
    *error = QStringLiteral("The text \"%1\" cannot be stored as Windows-1252.").arg(text);
    return false;
}

QString readName(const QByteArray &data, int team)
{
    Q_ASSERT(data.size() >= kMinWorkingCopySize && isTeamIndex(team));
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
    return static_cast<quint8>(data.at(slotOffset(team)));
}

bool writeName(const QString &path, int team, const QString &name, QString *error)
{
    if (!isTeamIndex(team)) {
        *error = teamIndexError(team);
        return false;
    }
    Patch patch;
    return namePatch(team, name, &patch, error) && applyPatches(path, {patch}, error);
}

bool writeShortName(const QString &path, int team, const QString &shortName, QString *error)
{
    if (!isTeamIndex(team)) {
        *error = teamIndexError(team);
        return false;
    }
    Patch patch;
    return shortNamePatch(team, shortName, &patch, error) && applyPatches(path, {patch}, error);
}

bool writeTeamNames(const QString &path, int team, const QString &name, const QString &shortName,
                    QString *error)
{
    if (!isTeamIndex(team)) {
        *error = teamIndexError(team);
        return false;
    }
    Patch name_patch;
    Patch short_patch;
    return namePatch(team, name, &name_patch, error) &&
           shortNamePatch(team, shortName, &short_patch, error) &&
           applyPatches(path, {name_patch, short_patch}, error);
}

bool writeSlot(const QString &path, int team, quint8 slot, QString *error)
{
    if (!isTeamIndex(team)) {
        *error = teamIndexError(team);
        return false;
    }
    return applyPatches(path, {{slotOffset(team), QByteArray(1, char(slot))}}, error);
}

} // namespace zelmor::layout
