/*
 * Collects the problems of a table up to a fixed number, counts them all, and words them for the
 * user. The list and the count are kept apart in TableProblems, and refusalLines() uses the
 * difference to say how many were left out. Its lines are the summary, one describeProblem() line
 * for each kept problem and, if needed, that remainder.
 */
#include "table_problems.h"

#include "shown_text.h"

#include <algorithm>
#include <iterator>

namespace zelmor::tables {

void TableProblems::add(int line, const QString &column, const QString &message)
{
    add({line, column, message, -1, QString()});
}

void TableProblems::add(const TableProblem &problem)
{
    ++m_count;
    if (m_kept.size() < kListedProblems)
        m_kept.append(problem);
}

// The first kListedProblems of both are surely among the two kept lists, since each holds its own
// first ones. With 15 kept of 15 here and 20 kept of 50 there, 35 are merged, 20 stay and the
// count becomes 65. std::merge needs both lists sorted by line.
void TableProblems::merge(const TableProblems &other)
{
    QList<TableProblem> both;
    both.reserve(m_kept.size() + other.m_kept.size());
    std::merge(m_kept.cbegin(), m_kept.cend(), other.m_kept.cbegin(), other.m_kept.cend(),
               std::back_inserter(both),
               [](const TableProblem &a, const TableProblem &b) { return a.line < b.line; });
    both.resize(std::min(both.size(), kListedProblems));
    m_kept = std::move(both);
    m_count += other.m_count;
}

void TableProblems::clear()
{
    m_kept.clear();
    m_count = 0;
}

QString describeProblem(const TableProblem &problem)
{
    // The name as the game file holds it: at most a record long, a control character visible.
    const QString name = shownText(problem.teamName);
    QString teamWords;
    // A name without a team index is not shown.
    if (problem.team >= 0) {
        teamWords = QStringLiteral("team ") + QString::number(problem.team);
        if (!problem.teamName.isEmpty())
            teamWords += QStringLiteral(", ") + name;
    }
    QString where = QStringLiteral("line ") + QString::number(problem.line);
    if (!teamWords.isEmpty())
        where += QStringLiteral(" (") + teamWords + QStringLiteral(")");
    return where + QStringLiteral(": ") + problem.message;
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
        lines.append(describeProblem(problem));
    // For 65 problems with 20 kept this is 45, which makes 22 lines in all.
    const qsizetype left = problems.count() - problems.kept().size();
    if (left > 0)
        lines.append(
            QStringLiteral("... and %1").arg(counted(left, QStringLiteral("more problem"))));
    return lines;
}

} // namespace zelmor::tables
