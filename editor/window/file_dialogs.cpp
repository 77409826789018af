/*
 * Sets up a file dialog for each kind of request and runs it through one shared function, which
 * applies filters and starting path, waits for the user and returns the path or an empty string.
 * The callers set the modes first, then hand the dialog over.
 */
#include "file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace zelmor {

namespace {

QString runFileDialog(QFileDialog &dialog, const QStringList &filters, const QString &initialPath,
                      const QString &selectedFilter = QString())
{
    dialog.setNameFilters(filters);
    // Selecting comes after setNameFilters, since the filter is picked from those already set.
    if (!selectedFilter.isEmpty())
        dialog.selectNameFilter(selectedFilter);
    // Splits the path: "/games/teams.csv" opens "/games" with "teams.csv" proposed. A relative
    // path is resolved against the current directory.
    const QFileInfo initial(initialPath);
    dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString pickGameFileWithDialog(QWidget *parent, const OpenDialogRequest &request)
{
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(QStringLiteral("cmdOpen"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return runFileDialog(dialog, {request.filter}, request.initialPath);
}

QString pickTableFileWithDialog(QWidget *parent, const team_import::TableFileRequest &request)
{
    // Export alone saves; Base and any other kind open an existing file and differ here only in
    // object name.
    const bool saving = request.kind == team_import::TableFileRequest::Kind::Export;
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(saving ? QStringLiteral("exportDialog")
                         : request.kind == team_import::TableFileRequest::Kind::Base
                             ? QStringLiteral("baseDialog")
                             : QStringLiteral("importDialog"));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save may name a file that does not exist yet, which ExistingFile would refuse.
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (saving)
        dialog.setDefaultSuffix(QStringLiteral("csv"));
    return runFileDialog(dialog, request.filters, request.initialPath, request.selectedFilter);
}

} // namespace zelmor
