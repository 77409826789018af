#pragma once

#include "tables/team_import.h"
#include "working_copy.h"

class QWidget;

namespace zelmor {

// The window's file dialogs, modal over parent, each starting in the folder of the request's
// initial path with its file proposed, filtered by the request's filter. Each returns the file
// chosen, or an empty string when none was.

// The open dialog for a game file (object name "cmdOpen").
QString pickGameFileWithDialog(QWidget *parent, const OpenDialogRequest &request);
// For an import, the open dialog of an existing table ("importDialog"), and of the base of an
// import from another game file ("baseDialog"); for an export, the save dialog
// ("exportDialog"), which adds ".csv" to a name without a suffix.
QString pickTableFileWithDialog(QWidget *parent, const team_import::TableFileRequest &request);

} // namespace zelmor
