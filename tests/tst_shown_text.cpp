// Text as a terminal may show it: every control character visible, everything else as it is;
// and as a message quotes it: cut short, with its length.

#include "shown_text.h"

#include <QTest>

class TestShownText : public QObject
{
    Q_OBJECT

private slots:
    void controlsBecomeVisible_data();
    void controlsBecomeVisible();
    void quotedTextIsCutAndGivesItsLength_data();
    void quotedTextIsCutAndGivesItsLength();
};

void TestShownText::controlsBecomeVisible_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // ESC [2J clears a terminal; ESC ] 0 ; ... BEL retitles its window.
    QTest::newRow("escape sequences")
        << QStringLiteral("A\x1B[2J\x1B]0;x\x07Z") << QStringLiteral("A\\x1B[2J\\x1B]0;x\\x07Z");
    QTest::newRow("the ends of the C0 range and DEL")
        << QStringLiteral("\x01-\x1F-\x7F") << QStringLiteral("\\x01-\\x1F-\\x7F");
    QTest::newRow("zero, tab and line breaks")
        << QString(QChar(0)) + QStringLiteral("\t\r\n") << QStringLiteral("\\x00\\x09\\x0D\\x0A");
    // U+009B and U+009D are CSI and OSC to a terminal that takes C1 controls; U+0081 and U+009D
    // are what the game file's bytes 0x81 and 0x9D read as.
    QTest::newRow("the C1 range") << QStringLiteral("\u0080\u0081\u009B\u009D\u009F")
                                  << QStringLiteral("\\x80\\x81\\x9B\\x9D\\x9F");
    QTest::newRow("letters and signs stay") << QStringLiteral(" ~Zürich € ‹Ærø› \u00A0\u00FF\\x1B")
                                            << QStringLiteral(" ~Zürich € ‹Ærø› \u00A0\u00FF\\x1B");
    QTest::newRow("empty") << QString() << QString();
}

void TestShownText::controlsBecomeVisible()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(zelmor::shownText(text), shown);
}

void TestShownText::quotedTextIsCutAndGivesItsLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("short") << QStringLiteral("Kraków") << QStringLiteral("\"Kraków\"");
    QTest::newRow("forty characters, whole")
        << QString(40, u'a') << "\"" + QString(40, u'a') + "\"";
    QTest::newRow("forty-one characters, cut")
        << QString(41, u'a') << "\"" + QString(40, u'a') + "…\" (41 characters)";
    // A cell of a megabyte went to standard error and into a message box whole.
    QTest::newRow("a megabyte") << QString(1024 * 1024, u'A')
                                << "\"" + QString(40, u'A') + "…\" (1048576 characters)";
    // Counted before they are made visible: the length is the text's own.
    QTest::newRow("control characters") << QStringLiteral("\x1B[2J") + QString(40, u'x')
                                        << "\"\\x1B[2J" + QString(36, u'x') + "…\" (44 characters)";
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
}

void TestShownText::quotedTextIsCutAndGivesItsLength()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(zelmor::quotedText(text), quoted);
}

QTEST_GUILESS_MAIN(TestShownText)
#include "tst_shown_text.moc"
