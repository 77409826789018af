/*
 * Runs readSlotNumber over a shared table of texts and checks that save and relink refuse while no
 * file is open. A negative slot in the table marks a text that must be refused. Each refusal is
 * judged by its error string as well as by the returned false, because that string is what
 * explains it.
 */
#include "edits.h"
#include "slot_number_cases.h"
#include "team_table.h"
#include "working_copy.h"

#include <QTest>

using zelmor::edits::readSlotNumber;

class TestEdits : public QObject
{
    Q_OBJECT

private slots:
    void slotNumbers_data();
    void slotNumbers();
    void nothingToEditBeforeAFileIsOpen();
};

void TestEdits::slotNumbers_data()
{
    // -1: refused, nothing may be written.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("slot");

    for (const zelmor::test::SlotNumberCase &row : zelmor::test::slotNumberCases())
        QTest::newRow(row.name) << row.text << row.slot;
}

void TestEdits::slotNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, slot);
    // A sentinel: a refused text must leave 77 in place, so a write made before the check would
    // show.
    quint8 value = 77;
    QString error;
    const bool ok = readSlotNumber(text, &value, &error);
    if (slot < 0) {
        QVERIFY(!ok);
        QCOMPARE(value, quint8(77));
        QVERIFY2(error.contains('"' + text + '"') && error.contains("0 to 255"), qPrintable(error));
    } else {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(int(value), slot);
    }
}

void TestEdits::nothingToEditBeforeAFileIsOpen()
{
    zelmor::TeamTable table;
    zelmor::WorkingCopy copy(table, QStringLiteral("/nonexistent/zlib2.dll"));
    QString error;
    QVERIFY(!zelmor::edits::save(copy, table, "Name", "NAM", &error));
    QVERIFY2(error.contains("Open unnamed_1165.bin first"), qPrintable(error));
    quint8 slot = 0;
    // Cleared so that the words checked next can only come from relink.
    error.clear();
    QVERIFY(!zelmor::edits::relink(copy, table, "12", &slot, &error));
    QVERIFY2(error.contains("Open unnamed_1165.bin first"), qPrintable(error));
    QCOMPARE(table.indeks(), 0);
}

QTEST_GUILESS_MAIN(TestEdits)
#include "tst_edits.moc"
