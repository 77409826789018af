#include "team_lists.h"

#include "csv_records.h"
#include "shown_text.h"
#include "team_tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace zelmor::tables {

QByteArray formatCsv(const QList<layout::Team> &teams)
{
    QByteArray csv = QByteArray("\xEF\xBB\xBF") + kColumns.join(u',').toUtf8() + "\r\n";
    for (int index = 0; index < teams.size(); ++index) {
        const layout::Team &team = teams.at(index);
        csv += QByteArray::number(index) + ',' + csvCell(team.name) + ',' +
               csvCell(team.shortName) + ',' + QByteArray::number(team.slot) + "\r\n";
    }
    return csv;
}

QByteArray formatTable(const QList<layout::Team> &teams)
{
    QStringList names;
    QStringList shortNames;
    qsizetype nameWidth = kNameColumn.size();
    qsizetype shortWidth = kShortColumn.size();
    for (const layout::Team &team : teams) {
        names.append(shownText(team.name));
        shortNames.append(shownText(team.shortName));
        nameWidth = std::max(nameWidth, names.last().size());
        shortWidth = std::max(shortWidth, shortNames.last().size());
    }
    const QString gap = QStringLiteral("  ");
    QString text = kIndexColumn + gap + kNameColumn.leftJustified(nameWidth) + gap +
                   kShortColumn.leftJustified(shortWidth) + gap + kSlotColumn + u'\n';
    for (int index = 0; index < teams.size(); ++index) {
        text += QString::number(index).rightJustified(kIndexColumn.size()) + gap +
                names.at(index).leftJustified(nameWidth) + gap +
                shortNames.at(index).leftJustified(shortWidth) + gap +
                QString::number(teams.at(index).slot).rightJustified(kSlotColumn.size()) + u'\n';
    }
    return text.toUtf8();
}

QByteArray formatJson(const QList<layout::Team> &teams)
{
    QJsonArray array;
    for (int index = 0; index < teams.size(); ++index) {
        const layout::Team &team = teams.at(index);
        array.append(QJsonObject{{kIndexColumn, index},
                                 {kNameColumn, team.name},
                                 {kShortColumn, team.shortName},
                                 {kSlotColumn, int(team.slot)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QList<TeamChange> changedSince(const QList<layout::Team> &baseTeams,
                               const QList<layout::Team> &teams)
{
    QList<TeamChange> rows;
    const qsizetype count = std::min(baseTeams.size(), teams.size());
    for (qsizetype index = 0; index < count; ++index) {
        const layout::Team &was = baseTeams.at(index);
        const layout::Team &now = teams.at(index);
        TeamChange row;
        row.team = int(index);
        if (now.name != was.name)
            row.name = now.name;
        if (now.shortName != was.shortName)
            row.shortName = now.shortName;
        if (now.slot != was.slot)
            row.slot = now.slot;
        if (row.name || row.shortName || row.slot)
            rows.append(row);
    }
    return rows;
}

QByteArray formatChangesCsv(const QList<TeamChange> &rows)
{
    QByteArray csv = QByteArray("\xEF\xBB\xBF") + kColumns.join(u',').toUtf8() + "\r\n";
    for (const TeamChange &row : rows) {
        csv += QByteArray::number(row.team) + ',' + (row.name ? csvCell(*row.name) : QByteArray()) +
               ',' + (row.shortName ? csvCell(*row.shortName) : QByteArray()) + ',' +
               (row.slot ? QByteArray::number(*row.slot) : QByteArray()) + "\r\n";
    }
    return csv;
}

} // namespace zelmor::tables
