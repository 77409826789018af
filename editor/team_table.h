#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zelmor {

inline const QString kDefaultSlotOf = QStringLiteral("This is the default slot of: ");
inline const QString kBannerNumber = QStringLiteral("Banner number: ");

// One team as read from the working copy. Entry i of the table is team record i.
struct TeamEntry
{
    QString name;
    QString shortName;
    qint32 nameOffset = 0;
    quint8 slot = 0;
    qint32 slotPosition = 0; // offset of the slot byte plus one
};

// What the detail fields and the two labels of the relink frame show.
struct DetailFields
{
    QString nazivtima;         // team name
    QString nazivtimaSkraceno; // short name
    QString bannerDefault;     // the selected team's own slot
    QString labelslot;
    QString brojbannera = kBannerNumber;

    bool operator==(const DetailFields &other) const;
};

// The teams of the open working copy and the selections that the window shows: the team list
// (with the hidden per-team lists that always follow it), the new-slot chooser, and the hidden
// name list that the chooser moves. Plain logic: the window mirrors what this holds.
class TeamTable
{
public:
    // Reads the 325 teams from the working copy at path (layout::readWorkingCopy) and selects
    // team indeks(). The file is only read. A file that reader refuses (missing, unreadable, no
    // regular file, too large, or too short to hold the team tables) leaves the table empty with
    // nothing selected and the fields as at start, and says why in *error.
    bool load(const QString &workingCopyPath, QString *error);

    // Back to the state before the first load; indeks() is kept.
    void clear();

    bool isLoaded() const { return !m_entries.isEmpty(); }
    int count() const { return int(m_entries.size()); }
    const TeamEntry &entry(int team) const { return m_entries.at(team); }
    QStringList names() const;
    // The slot values as the chooser lists them: decimal text.
    QStringList slotTexts() const;

    // The team that the next load selects; starts at 0 and survives loads.
    int indeks() const { return m_indeks; }
    void setIndeks(int team);

    // What a selection of team i in the team list does: every per-team list and the chooser
    // move to i and the detail fields show team i. Ignored when i is not a loaded team.
    void selectTeam(int team);
    // What picking entry k of the new-slot chooser does: the labels name team k.
    void chooseEntry(int entry);
    // What the user's typing in the chooser does, given the entry the chooser reports then
    // (-1 when none): the labels show that team's bare name and the bare index.
    void editChooserText(int reportedEntry);

    // Selection of the team list and of the lists that follow it; -1 when none.
    int selectedTeam() const { return m_selectedTeam; }
    // Selection of the new-slot chooser, and with it of the hidden name list that the labels
    // read; -1 when none.
    int chooserEntry() const { return m_chooserEntry; }
    // Text of that hidden name list: the chosen team's name, empty when none.
    QString chosenName() const;

    const DetailFields &fields() const { return m_fields; }

private:
    bool isTeam(int team) const { return team >= 0 && team < count(); }

    QList<TeamEntry> m_entries;
    int m_indeks = 0;
    int m_selectedTeam = -1;
    int m_chooserEntry = -1;
    DetailFields m_fields;
};

} // namespace zelmor
