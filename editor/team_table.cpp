/*
 * Keeps the loaded teams, two selections and the texts shown for them in step. load() fills the
 * entries and then calls selectTeam(), which moves both selections and, through chooseEntry(), the
 * labels. chooseEntry() and editChooserText() can afterwards move the chooser alone, so the labels
 * may name another team than the detail fields do.
 */
#include "team_table.h"

#include "team_data_layout.h"
#include "working_copy_bytes.h"

namespace zelmor {

bool DetailFields::operator==(const DetailFields &other) const
{
    // A field added to DetailFields has to be compared here too, or a change in it alone goes
    // unnoticed.
    return nazivtima == other.nazivtima && nazivtimaSkraceno == other.nazivtimaSkraceno &&
           bannerDefault == other.bannerDefault && labelslot == other.labelslot &&
           brojbannera == other.brojbannera;
}

bool TeamTable::load(const QString &workingCopyPath, QString *error)
{
    clear();
    QByteArray data;
    if (!layout::readWorkingCopy(workingCopyPath, &data, error)) {
        // The working copy is the editor's own, made at the open: an open makes it again.
        *error += QStringLiteral(" Open the game file again.");
        return false;
    }

    const QList<layout::Team> teams = layout::readTeams(data);
    m_entries.reserve(teams.size());
    for (int team = 0; team < teams.size(); ++team) {
        const layout::Team &read = teams.at(team);
        m_entries.append({read.name, read.shortName, layout::nameOffset(team), read.slot,
                          layout::slotPosition(team)});
    }
    // Runs once the entries are filled, because selectTeam() ignores an index outside them.
    selectTeam(m_indeks);
    return true;
}

void TeamTable::clear()
{
    m_entries.clear();
    m_selectedTeam = -1;
    m_chooserEntry = -1;
    m_fields = DetailFields();
}

QStringList TeamTable::names() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const TeamEntry &team : m_entries)
        result.append(team.name);
    return result;
}

QStringList TeamTable::slotTexts() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const TeamEntry &team : m_entries)
        result.append(QString::number(team.slot));
    return result;
}

void TeamTable::setIndeks(int team)
{
    // Checked against the layout rather than the entries, so a team can be set before anything is
    // loaded.
    if (layout::isTeamIndex(team))
        m_indeks = team;
}

void TeamTable::selectTeam(int team)
{
    if (!isTeam(team))
        return;
    m_selectedTeam = team;
    // The chooser follows the team list, and its own selection relabels the frame.
    chooseEntry(team);
    m_fields.bannerDefault = QString::number(m_entries.at(team).slot);
    m_fields.nazivtima = m_entries.at(team).name;
    m_fields.nazivtimaSkraceno = m_entries.at(team).shortName;
}

void TeamTable::chooseEntry(int entry)
{
    if (!isTeam(entry))
        return;
    m_chooserEntry = entry;
    m_fields.labelslot = kDefaultSlotOf + m_entries.at(entry).name;
    m_fields.brojbannera = kBannerNumber + QString::number(entry);
}

void TeamTable::editChooserText(int reportedEntry)
{
    // Unlike chooseEntry(), an entry outside the table is not ignored but clears the choice:
    // labelslot becomes empty and brojbannera reads "-1". Entry 7 gives "7", where chooseEntry(7)
    // gives "Banner number: 7".
    if (!isTeam(reportedEntry))
        reportedEntry = -1;
    m_chooserEntry = reportedEntry;
    m_fields.labelslot = chosenName();
    m_fields.brojbannera = QString::number(reportedEntry);
}

QString TeamTable::chosenName() const
{
    return isTeam(m_chooserEntry) ? m_entries.at(m_chooserEntry).name : QString();
}

} // namespace zelmor
