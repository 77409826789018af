// The editor's Load of an arbitrary working copy, then what the window does with the result:
// every team read, each team selected with the chooser moved and typed into, one team's Save
// into a copy of the file, and the chooser's text read as a slot number.
//
// The input is the working copy itself. Load never reads the bytes in front of the first team
// record, so they steer the rest: which team is saved, which entries the chooser reports, and
// the texts (name, short name, chooser text), decoded from input bytes in one of three ways.

#include "edits.h"
#include "team_data_layout.h"
#include "team_table.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace layout = zelmor::layout;

namespace {

[[noreturn]] void bug(const char *what)
{
    std::fprintf(stderr, "fuzz_working_copy: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        bug(what);
}

// Bytes in front of the first record; a short input reads as zeros past its end.
class Controls
{
public:
    Controls(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte(std::size_t at) const { return at < m_size ? m_data[at] : 0; }

    // Mostly a team, sometimes just outside the range on either side.
    int teamAt(std::size_t at) const
    {
        return (byte(at) << 8 | byte(at + 1)) % (layout::kTeamCount + 4) - 2;
    }

    // `length` bytes from `at` (fewer at the end of the input), decoded as `mode` says:
    // 0 Windows-1252 as the file holds it, 1 UTF-8, 2 raw UTF-16 units (lone surrogates too).
    QString textAt(std::size_t at, std::size_t length, int mode) const
    {
        const std::size_t begin = std::min(at, m_size);
        const std::size_t n = std::min(length, m_size - begin);
        const char *bytes = reinterpret_cast<const char *>(m_data + begin);
        switch (mode) {
        case 0:
            return layout::decodeText(bytes, qsizetype(n));
        case 1:
            return QString::fromUtf8(bytes, qsizetype(n));
        default: {
            QString units(qsizetype(n / 2), Qt::Uninitialized);
            if (n >= 2)
                std::memcpy(units.data(), bytes, n / 2 * 2);
            return units;
        }
        }
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
};

const QTemporaryDir &scratch()
{
    static const auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        bug("no temporary folder");
    return *dir;
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        bug("cannot read back a scratch file");
    return file.readAll();
}

void readAndSelect(zelmor::TeamTable &table, const Controls &controls)
{
    check(table.count() == layout::kTeamCount, "a successful load holds other than 325 teams");
    check(table.names().size() == layout::kTeamCount &&
              table.slotTexts().size() == layout::kTeamCount,
          "the per-team lists are not index-aligned");
    const int chosen = controls.teamAt(2);
    const int reported = controls.teamAt(4);
    for (int team = 0; team < table.count(); ++team) {
        const zelmor::TeamEntry &entry = table.entry(team);
        check(entry.nameOffset == layout::nameOffset(team) &&
                  entry.slotPosition == layout::slotPosition(team),
              "an entry's offsets do not match its index");
        table.selectTeam(team);
        check(table.selectedTeam() == team && table.chooserEntry() == team,
              "selectTeam did not move the list and the chooser");
        check(table.fields().nazivtima == entry.name, "the detail field shows another name");
        table.chooseEntry(chosen);
        (void)table.chosenName();
        table.editChooserText(reported);
        check(table.chooserEntry() == (layout::isTeamIndex(reported) ? reported : -1),
              "editChooserText reports another entry");
        (void)table.chosenName();
        check(table.selectedTeam() == team, "the chooser moved the team list");
    }
}

// Save of one team into a copy of the working copy. A refused write must leave the copy as it
// was; a done one must change only the name field and the short name's bytes.
void saveIntoCopy(const QByteArray &original, const Controls &controls)
{
    const QString path = scratch().filePath(QStringLiteral("copy.unzlib"));
    if (!writeWhole(path, original))
        bug("cannot write the copy");
    const int team = controls.teamAt(0);
    const int mode = controls.byte(6) % 3;
    const std::size_t nameBytes = controls.byte(7);
    const std::size_t shortBytes = controls.byte(8) % 16;
    const QString name = controls.textAt(16, nameBytes, mode);
    const QString shortName = controls.textAt(16 + nameBytes, shortBytes, mode);

    QString error;
    const bool saved = layout::writeTeamNames(path, team, name, shortName, &error);
    const QByteArray after = readWhole(path);
    check(after.size() == original.size(), "a save changed the file's size");
    if (!saved) {
        check(!error.isEmpty(), "a refused save gave no reason");
        check(after == original, "a refused save changed the file");
        return;
    }
    check(layout::isTeamIndex(team) && name.size() <= layout::kMaxNameLength &&
              shortName.size() <= layout::kShortNameLength,
          "a save accepted what does not fit");
    const qint32 nameAt = layout::nameOffset(team);
    const qint32 nameEnd = nameAt + layout::kLastClearedNameByte + 1;
    const qint32 shortAt = layout::shortNameOffset(team);
    const qint32 shortEnd = shortAt + layout::kShortNameLength;
    // The name field ends in front of the short name, so three stretches must be as they were.
    const auto same = [&](qsizetype from, qsizetype to) {
        return std::memcmp(after.constData() + from, original.constData() + from,
                           std::size_t(to - from)) == 0;
    };
    check(nameEnd <= shortAt && same(0, nameAt) && same(nameEnd, shortAt) &&
              same(shortEnd, original.size()),
          "a save changed a byte outside the team's name fields");
    // What Load will show for the saved texts: each up to its first zero.
    const QString shownName = layout::decodeText(after.constData() + nameAt, nameEnd - nameAt);
    check(shownName == name.left(name.indexOf(QChar(0))), "the saved name reads back differently");
    check(layout::decodeText(after.constData() + shortAt, shortEnd - shortAt) ==
              shortName.left(shortName.indexOf(QChar(0))),
          "the saved short name reads back differently");
}

void readChooserText(const Controls &controls)
{
    const std::size_t at = 16 + controls.byte(7) + controls.byte(8) % 16;
    const QString text = controls.textAt(at, controls.byte(9), controls.byte(6) % 3);
    quint8 slot = 77;
    QString error;
    if (!zelmor::edits::readSlotNumber(text, &slot, &error))
        check(slot == 77 && !error.isEmpty(), "a refused slot number changed the slot or gave "
                                              "no reason");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = scratch().filePath(QStringLiteral("working.unzlib"));
    if (!writeWhole(path, input))
        bug("cannot write the working copy");
    const Controls controls(data, size);

    zelmor::TeamTable table;
    table.setIndeks(controls.teamAt(10));
    QString error;
    const bool loaded = table.load(path, &error);
    check(loaded == (size >= std::size_t(layout::kMinWorkingCopySize)),
          "Load's answer does not follow the file's size");
    if (loaded) {
        readAndSelect(table, controls);
    } else {
        check(!error.isEmpty(), "a failed load gave no reason");
        check(!table.isLoaded() && table.selectedTeam() == -1 && table.chooserEntry() == -1,
              "a failed load left teams or a selection");
    }
    saveIntoCopy(input, controls);
    readChooserText(controls);
    return 0;
}
