/*
 * Describes and runs the file dialogs for game files and team tables. The request functions only
 * compute a title, filters and a starting path, without showing anything; the two pick functions
 * turn such a request into a QFileDialog and hand it to runFileDialog(), which blocks until the
 * user answers. An empty string comes back when nothing was chosen.
 */
#include "file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace zelmor {

namespace {

// The caller sets the accept and file modes first; this adds filters and the starting place. The
// filters go in before one is selected, since selection picks from those listed. With no
// selectedFilter the dialog keeps its own choice.
QString runFileDialog(QFileDialog &dialog, const QStringList &filters, const QString &initialPath,
                      const QString &selectedFilter = QString())
{
    dialog.setNameFilters(filters);
    if (!selectedFilter.isEmpty())
        dialog.selectNameFilter(selectedFilter);
    // The path is split in two: its folder is opened and its last part proposed as the name, so a
    // path ending in "/" opens the folder with no name proposed.
    const QFileInfo initial(initialPath);
    dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString folderFile(const QString &gameFile, const QString &name)
{
    return QFileInfo(gameFile).dir().filePath(name);
}

} // namespace

TeamFileRequest importRequest(const QString &gameFile, const QString &lastTable)
{
    // The last table used wins; without one, kProposedName beside the game file is proposed.
    const QString proposed = lastTable.isEmpty() ? folderFile(gameFile, kProposedName) : lastTable;
    // Only the part after the last dot counts, in either case: "teams.CSV" selects the table
    // filter, "teams.bin.csv" does too, and a name without a dot falls to all files.
    const QString suffix = QFileInfo(proposed).suffix();
    // The filter that shows the proposed file, so that it is seen selected.
    const QString shown =
        suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0   ? kTableFilter
        : suffix.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0 ? kGameFileFilter
                                                                         : kAllFilesFilter;
    return {TeamFileRequest::Kind::Import,
            kImportTitle,
            {kTableFilter, kGameFileFilter, kAllFilesFilter},
            shown,
            proposed};
}

TeamFileRequest exportRequest(const QString &gameFile)
{
    return {TeamFileRequest::Kind::Export,
            kExportTitle,
            {kTableFilter},
            kTableFilter,
            folderFile(gameFile, kProposedName)};
}

TeamFileRequest exportChangesRequest(const QString &gameFile)
{
    return {TeamFileRequest::Kind::Export,
            kExportChangesTitle,
            {kTableFilter},
            kTableFilter,
            folderFile(gameFile, kProposedChangesName)};
}

TeamFileRequest baseRequest(const QString &sourceFile)
{
    // The closing slash leaves the file name empty, so for "/games/a.bin" the dialog opens
    // "/games" and the source itself is not proposed as its own base.
    return {TeamFileRequest::Kind::Base,
            QStringLiteral("Choose the Untouched Copy"),
            {kGameFileFilter, kAllFilesFilter},
            kGameFileFilter,
            QFileInfo(sourceFile).absolutePath() + QLatin1Char('/')};
}

QString pickGameFileWithDialog(QWidget *parent, const OpenDialogRequest &request)
{
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(QStringLiteral("cmdOpen"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return runFileDialog(dialog, {request.filter}, request.initialPath);
}

QString pickTeamFileWithDialog(QWidget *parent, const TeamFileRequest &request)
{
    // Only an export saves; Import and Base both open a file that must exist.
    const bool saving = request.kind == TeamFileRequest::Kind::Export;
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(saving ? QStringLiteral("exportDialog")
                         : request.kind == TeamFileRequest::Kind::Base
                             ? QStringLiteral("baseDialog")
                             : QStringLiteral("importDialog"));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without a suffix gets one: "teams" comes back as "teams.csv".
    if (saving)
        dialog.setDefaultSuffix(QStringLiteral("csv"));
    return runFileDialog(dialog, request.filters, request.initialPath, request.selectedFilter);
}

} // namespace zelmor
