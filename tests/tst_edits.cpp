#include "edits.h"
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

    QTest::newRow("plain") << "12" << 12;
    QTest::newRow("half rounds to even, down") << "12.5" << 12;
    QTest::newRow("half rounds to even, up") << "13.5" << 14;
    QTest::newRow("above half") << "12.51" << 13;
    QTest::newRow("blanks anywhere") << " 1 2\t" << 12;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("stops at a letter") << "12abc" << 12;
    QTest::newRow("comma is no decimal point") << "1,5" << 1;
    QTest::newRow("second point ends it") << "1.5.9" << 2;
    QTest::newRow("trailing point") << "5." << 5;
    QTest::newRow("leading point") << ".5" << 0;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("lone point") << "." << 0;
    QTest::newRow("lowest") << "0" << 0;
    QTest::newRow("small negative rounds to 0") << "-0.4" << 0;
    QTest::newRow("highest") << "255" << 255;
    QTest::newRow("just below the top") << "255.49" << 255;
    QTest::newRow("exponent") << "1e2" << 100;
    QTest::newRow("exponent with sign") << "25E-1" << 2;
    QTest::newRow("exponent without digits") << "1e" << 1;
    QTest::newRow("hexadecimal") << "&H10" << 16;
    QTest::newRow("hexadecimal, lower case") << "&hff" << 255;
    QTest::newRow("octal") << "&O17" << 15;
    QTest::newRow("prefix without digits") << "&H" << 0;
    QTest::newRow("unknown prefix") << "&X5" << 0;
    QTest::newRow("half above the top") << "255.5" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("far too large") << "1e300" << -1;
    QTest::newRow("hexadecimal too large") << "&H100" << -1;
    QTest::newRow("overflows a double") << "1e999" << -1;
}

void TestEdits::slotNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, slot);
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
    error.clear();
    QVERIFY(!zelmor::edits::relink(copy, table, "12", &slot, &error));
    QVERIFY2(error.contains("Open unnamed_1165.bin first"), qPrintable(error));
    QCOMPARE(table.indeks(), 0);
}

QTEST_GUILESS_MAIN(TestEdits)
#include "tst_edits.moc"
