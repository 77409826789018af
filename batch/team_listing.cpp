/*
 * Reads the teams of an unpacked game file into rows and writes such rows as an aligned table, CSV
 * or JSON. The three writers depend on the rows alone and share no state, so each can be used
 * without the others. Their column names are the constants that the reader of change tables uses,
 * which keeps the CSV readable as its input.
 */
#include "team_listing.h"

#include "team_changes.h"
#include "team_data_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csv.h>

namespace zelmor::batch {

namespace {

// A text cell, always in quotes: a name may hold commas, quotes, line breaks or edge spaces.
QByteArray csvCell(const QString &text)
{
    // The sizes below are in UTF-8 bytes, not characters.
    const QByteArray raw = text.toUtf8();
    // The first call only measures, the second fills the cell. A quote inside is doubled and two
    // enclose the text: a"b takes 6 bytes.
    QByteArray cell(qsizetype(csv_write(nullptr, 0, raw.constData(), size_t(raw.size()))),
                    Qt::Uninitialized);
    csv_write(cell.data(), size_t(cell.size()), raw.constData(), size_t(raw.size()));
    return cell;
}

} // namespace

QList<TeamRow> readTeams(const QByteArray &unpacked)
{
    const QList<layout::Team> teams = layout::readTeams(unpacked);
    QList<TeamRow> rows;
    rows.reserve(teams.size());
    for (int team = 0; team < teams.size(); ++team)
        rows.append({team, teams.at(team).name, teams.at(team).shortName, teams.at(team).slot});
    return rows;
}

QByteArray formatTable(const QList<TeamRow> &rows)
{
    // Starts at the heading's width, so short names can't make the column narrower than its title.
    qsizetype nameWidth = kNameColumn.size();
    for (const TeamRow &row : rows)
        nameWidth = std::max(nameWidth, row.name.size());
    const QString gap = QStringLiteral("  ");
    QString text = kIndexColumn + gap + kNameColumn.leftJustified(nameWidth) + gap + kShortColumn +
                   gap + kSlotColumn + u'\n';
    for (const TeamRow &row : rows) {
        // leftJustified and rightJustified pad but don't cut: text wider than its heading would
        // push the rest of its row to the right.
        text += QString::number(row.index).rightJustified(kIndexColumn.size()) + gap +
                row.name.leftJustified(nameWidth) + gap +
                row.shortName.leftJustified(kShortColumn.size()) + gap +
                QString::number(row.slot).rightJustified(kSlotColumn.size()) + u'\n';
    }
    return text.toUtf8();
}

QByteArray formatCsv(const QList<TeamRow> &rows)
{
    QByteArray csv = kColumns.join(u',').toUtf8() + "\r\n";
    for (const TeamRow &row : rows) {
        csv += QByteArray::number(row.index) + ',' + csvCell(row.name) + ',' +
               csvCell(row.shortName) + ',' + QByteArray::number(row.slot) + "\r\n";
    }
    return csv;
}

QByteArray formatJson(const QList<TeamRow> &rows)
{
    QJsonArray teams;
    for (const TeamRow &row : rows) {
        // QJsonObject sorts its keys, so the order written here doesn't decide the output.
        teams.append(QJsonObject{{kIndexColumn, row.index},
                                 {kNameColumn, row.name},
                                 {kShortColumn, row.shortName},
                                 {kSlotColumn, int(row.slot)}});
    }
    return QJsonDocument(teams).toJson(QJsonDocument::Indented);
}

} // namespace zelmor::batch
