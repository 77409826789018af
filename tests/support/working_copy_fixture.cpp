/*
 * Lays out a synthetic game file in memory: filler everywhere, then names, short names and slots
 * written over it at the layout's offsets. Setters overwrite in place and return the builder, so
 * calls chain and a later one wins where they overlap. Nothing reaches the disk until writeTo.
 */
#include "working_copy_fixture.h"

#include "team_data_layout.h"
#include "test_files.h"

namespace zelmor::test {

using namespace zelmor::layout;

WorkingCopyBuilder::WorkingCopyBuilder(qsizetype size) : m_bytes(filler(size))
{
    // The setters below write at fixed offsets, which a shorter buffer does not hold.
    if (size < kMinWorkingCopySize)
        return; // a deliberately short file: filler only
    for (int team = 0; team < kTeamCount; ++team) {
        name(team, defaultName(team).toLatin1());
        shortName(team, defaultShortName(team).toLatin1());
        slot(team, defaultSlot(team));
    }
}

QByteArray WorkingCopyBuilder::filler(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // Index 0 gives 4, 1 gives 11 and 36 gives 1; as 7 and 255 share no factor, the values repeat
    // only after 255 bytes.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) % 255 + 1); // 1..255, never zero
    return bytes;
}

QString WorkingCopyBuilder::defaultName(int team)
{
    return QStringLiteral("Team %1").arg(team);
}

QString WorkingCopyBuilder::defaultShortName(int team)
{
    return QStringLiteral("%1").arg(team, 3, 10, QLatin1Char('0'));
}

quint8 WorkingCopyBuilder::defaultSlot(int team)
{
    return quint8((3 * team) % 256);
}

WorkingCopyBuilder &WorkingCopyBuilder::name(int team, const QByteArray &bytes)
{
    return rawRecord(team, bytes + QByteArray(1, '\0'));
}

WorkingCopyBuilder &WorkingCopyBuilder::rawRecord(int team, const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() <= kRecordSize);
    // Replacing as many bytes as are inserted keeps the file size and the later offsets unchanged.
    m_bytes.replace(nameOffset(team), bytes.size(), bytes);
    return *this;
}

WorkingCopyBuilder &WorkingCopyBuilder::edited(const QStringList &edits)
{
    for (const QString &edit : edits) {
        const int team = edit.section(' ', 0, 0).toInt();
        const QString field = edit.section(' ', 1, 1);
        // Takes everything after the second space, so "5 name Red Star" keeps the value "Red
        // Star".
        const QByteArray value = edit.section(' ', 2).toLatin1();
        // The zeros run up to and including kLastClearedNameByte; what follows keeps its earlier
        // content.
        if (field == "name")
            rawRecord(team, value + QByteArray(kLastClearedNameByte + 1 - value.size(), '\0'));
        else if (field == "short")
            shortName(team, value + QByteArray(kShortNameLength - value.size(), '\0'));
        else
            slot(team, quint8(value.toInt()));
    }
    return *this;
}

WorkingCopyBuilder &WorkingCopyBuilder::shortName(int team, const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() <= kShortNameLength);
    m_bytes.replace(shortNameOffset(team), bytes.size(), bytes);
    return *this;
}

WorkingCopyBuilder &WorkingCopyBuilder::slot(int team, quint8 value)
{
    m_bytes[slotOffset(team)] = char(value);
    return *this;
}

bool WorkingCopyBuilder::writeTo(const QString &path) const
{
    return writeFile(path, m_bytes);
}

} // namespace zelmor::test
