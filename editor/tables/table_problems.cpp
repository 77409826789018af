#include "table_problems.h"

#include "shown_text.h"

namespace zelmor::tables {

void TableProblems::add(int line, const QString &column, const QString &message)
{
    ++m_count;
    if (m_kept.size() < kListedProblems)
        m_kept.append({line, column, message});
}

void TableProblems::clear()
{
    m_kept.clear();
    m_count = 0;
}

QString describeProblem(const QString &tableName, const TableProblem &problem, ProblemPlaces places)
{
    const QString where =
        places == ProblemPlaces::GameFileTeams
            ? QStringLiteral("%1: team %2: ").arg(tableName).arg(problem.line - kFirstTeamLine)
            : QStringLiteral("%1:%2: ").arg(tableName).arg(problem.line);
    if (problem.column.isEmpty())
        return where + problem.message;
    return where + QStringLiteral("column \"%1\": ").arg(problem.column) + problem.message;
}

QString refusalSummary(const QString &tableName, qsizetype problemCount, const QString &gameFile)
{
    return QStringLiteral("%1 has %2; nothing was written to %3.")
        .arg(tableName, counted(problemCount, QStringLiteral("problem")), gameFile);
}

QStringList refusalLines(const QString &tableName, const TableProblems &problems,
                         const QString &gameFile, ProblemPlaces places)
{
    QStringList lines{refusalSummary(tableName, problems.count(), gameFile)};
    for (const TableProblem &problem : problems.kept())
        lines.append(describeProblem(tableName, problem, places));
    const qsizetype left = problems.count() - problems.kept().size();
    if (left > 0)
        lines.append(QStringLiteral("... and %1 more %2")
                         .arg(left)
                         .arg(left == 1 ? QStringLiteral("problem") : QStringLiteral("problems")));
    return lines;
}

} // namespace zelmor::tables
