#pragma once

#include "working_copy.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace zelmor {

inline const QString kImportTitle = QStringLiteral("Import Teams");
inline const QString kExportTitle = QStringLiteral("Export Teams");
inline const QString kTableFilter = QStringLiteral("Team tables (*.csv)");
inline const QString kGameFileFilter = QStringLiteral("Game files (*.bin)");
inline const QString kAllFilesFilter = QStringLiteral("All files (*)");
inline const QString kProposedName = QStringLiteral("teams.csv");
inline const QString kExportChangesTitle =
    QStringLiteral("Export Only What Changed Since the Untouched Copy");
inline const QString kProposedChangesName = QStringLiteral("changed teams.csv");

// What a file dialog for the teams' files is asked to show: the source of an import (a table or
// another game file), the table an export writes, or the base of an import from another game
// file.
struct TeamFileRequest
{
    enum class Kind { Import, Export, Base };
    Kind kind = Kind::Import;
    QString title;
    QStringList filters;    // Qt name filters, in the order offered
    QString selectedFilter; // the one of filters that shows the proposed file
    QString initialPath;    // the proposed file, in the folder to start in
};

// Import: the source (a table or a game file) used last in this session, else teams.csv in the
// game file's folder; tables, game files or any file.
TeamFileRequest importRequest(const QString &gameFile, const QString &lastTable);
// Export: teams.csv in the game file's folder.
TeamFileRequest exportRequest(const QString &gameFile);
// Export of only what changed since the untouched copy: "changed teams.csv" in the game file's
// folder.
TeamFileRequest exportChangesRequest(const QString &gameFile);
// The base of an import from another game file (its untouched copy): game files or any file,
// from the other game file's folder.
TeamFileRequest baseRequest(const QString &sourceFile);

// The window's file dialogs, modal over parent, each starting in the folder of the request's
// initial path with its file proposed, filtered by the request's filter. Each returns the file
// chosen, or an empty string when none was.

// The open dialog for a game file (object name "cmdOpen").
QString pickGameFileWithDialog(QWidget *parent, const OpenDialogRequest &request);
// For an import, the open dialog of an existing table or game file ("importDialog"), and of the
// base of an import from another game file ("baseDialog"); for an export, the save dialog
// ("exportDialog"), which adds ".csv" to a name without a suffix.
QString pickTeamFileWithDialog(QWidget *parent, const TeamFileRequest &request);

} // namespace zelmor
