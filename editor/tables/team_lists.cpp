/*
 * Builds the text of a team list, or of a patch of changes, whole in memory and returns it as
 * bytes, keeping no state between calls. The list forms number a team by its place in the list;
 * the change forms print the number the row carries, so their rows may skip teams. CSV and JSON
 * pass texts on as they are held, while the aligned tables first turn them into shown text and
 * measure it, then write the lines in a second pass once the column widths are known.
 */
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
    // The header comes from kColumns, but the cells below are written in a fixed order, so a
    // change to either order must be made in both.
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
    // Widths start at the header's own length, so a column of short values, or an empty list,
    // still lines up under its title.
    qsizetype nameWidth = kNameColumn.size();
    qsizetype shortWidth = kShortColumn.size();
    for (const layout::Team &team : teams) {
        // The shown text is measured rather than the stored one, because making a control
        // character visible can lengthen it.
        names.append(shownText(team.name));
        shortNames.append(shownText(team.shortName));
        nameWidth = std::max(nameWidth, names.last().size());
        shortWidth = std::max(shortWidth, shortNames.last().size());
    }
    const QString gap = QStringLiteral("  ");
    QString text = kIndexColumn + gap + kNameColumn.leftJustified(nameWidth) + gap +
                   kShortColumn.leftJustified(shortWidth) + gap + kSlotColumn + u'\n';
    for (int index = 0; index < teams.size(); ++index) {
        // Padding never cuts: a number longer than its header is printed whole and pushes the rest
        // of its line right.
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
        // QJsonObject keeps its keys sorted, so the order written here does not decide the order
        // in the output.
        array.append(QJsonObject{{kIndexColumn, index},
                                 {kNameColumn, team.name},
                                 {kShortColumn, team.shortName},
                                 {kSlotColumn, int(team.slot)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray formatChangesCsv(const QList<TeamChange> &rows)
{
    QByteArray csv = QByteArray("\xEF\xBB\xBF") + kColumns.join(u',').toUtf8() + "\r\n";
    for (const TeamChange &row : rows) {
        // The commas are written even for absent values, so each row keeps four cells: team 3 with
        // only slot 12 gives 3,,,12. A present but empty text still goes through csvCell, which
        // keeps it apart from an absent one.
        csv += QByteArray::number(row.team) + ',' + (row.name ? csvCell(*row.name) : QByteArray()) +
               ',' + (row.shortName ? csvCell(*row.shortName) : QByteArray()) + ',' +
               (row.slot ? QByteArray::number(*row.slot) : QByteArray()) + "\r\n";
    }
    return csv;
}

QByteArray formatChangesTable(const QList<TeamChange> &rows)
{
    QStringList names;
    QStringList shortNames;
    qsizetype nameWidth = kNameColumn.size();
    qsizetype shortWidth = kShortColumn.size();
    for (const TeamChange &row : rows) {
        // An absent text still adds an empty entry, since the second loop finds a row's texts by
        // the row's position.
        names.append(row.name ? shownText(*row.name) : QString());
        shortNames.append(row.shortName ? shownText(*row.shortName) : QString());
        nameWidth = std::max(nameWidth, names.last().size());
        shortWidth = std::max(shortWidth, shortNames.last().size());
    }
    const QString gap = QStringLiteral("  ");
    QString text = kIndexColumn + gap + kNameColumn.leftJustified(nameWidth) + gap +
                   kShortColumn.leftJustified(shortWidth) + gap + kSlotColumn + u'\n';
    for (int i = 0; i < rows.size(); ++i) {
        const TeamChange &row = rows.at(i);
        // The test is for presence, not value, so a slot of 0 prints as 0 and only an absent one
        // is blank.
        const QString slot = row.slot ? QString::number(*row.slot) : QString();
        text += QString::number(row.team).rightJustified(kIndexColumn.size()) + gap +
                names.at(i).leftJustified(nameWidth) + gap +
                shortNames.at(i).leftJustified(shortWidth) + gap +
                slot.rightJustified(kSlotColumn.size()) + u'\n';
    }
    return text.toUtf8();
}

QByteArray formatChangesJson(const QList<TeamChange> &rows)
{
    QJsonArray array;
    for (const TeamChange &row : rows) {
        // Both branches are wrapped in QJsonValue to share one type; null then stays distinct from
        // an empty text or slot 0.
        array.append(QJsonObject{
            {kIndexColumn, row.team},
            {kNameColumn, row.name ? QJsonValue(*row.name) : QJsonValue(QJsonValue::Null)},
            {kShortColumn,
             row.shortName ? QJsonValue(*row.shortName) : QJsonValue(QJsonValue::Null)},
            {kSlotColumn, row.slot ? QJsonValue(int(*row.slot)) : QJsonValue(QJsonValue::Null)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace zelmor::tables
