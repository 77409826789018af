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

QString describeProblem(const QString &tableName, const TableProblem &problem)
{
    const QString where = QStringLiteral("%1:%2: ").arg(tableName, QString::number(problem.line));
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
                         const QString &gameFile)
{
    QStringList lines{refusalSummary(tableName, problems.count(), gameFile)};
    for (const TableProblem &problem : problems.kept())
        lines.append(describeProblem(tableName, problem));
    const qsizetype left = problems.count() - problems.kept().size();
    if (left > 0)
        lines.append(
            QStringLiteral("... and %1").arg(counted(left, QStringLiteral("more problem"))));
    return lines;
}

} // namespace zelmor::tables
