#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The teams of an unpacked game file as `zelmor-teams list` shows them.
namespace zelmor::batch {

struct TeamRow
{
    int index = 0;
    QString name;
    QString shortName;
    quint8 slot = 0;
};

// The 325 teams of an unpacked game file, which must hold at least
// layout::kMinWorkingCopySize bytes.
QList<TeamRow> readTeams(const QByteArray &unpacked);

// The three forms of the list, all UTF-8. The table aligns its columns for reading; the CSV
// has the header "index,name,short,slot", quotes every text cell and ends its lines with CR LF
// (RFC 4180), and is a valid table of changes that changes nothing; the JSON is an array of
// objects with those four keys.
QByteArray formatTable(const QList<TeamRow> &rows);
QByteArray formatCsv(const QList<TeamRow> &rows);
QByteArray formatJson(const QList<TeamRow> &rows);

} // namespace zelmor::batch
