// zelmor-demo [--] OUTPUT_FILE: writes the unpacked bytes of a demo game file. Every club is made
// up: the demo shows the editor at work without any of the game's own data.

#include "team_data_layout.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <iterator>

namespace layout = zelmor::layout;

namespace {

constexpr qsizetype kFileSize = 60000;

// A town is a stem and an ending; 25 stems times 13 endings give each of the 325 teams a town of
// its own. A few stems carry Windows-1252 letters, œ among them from the 0x80..0x9F block.
const char16_t *const kStems[] = {u"Kestrel", u"River",  u"Bramble", u"Thistle", u"Copper",
                                  u"Lantern", u"Otter",  u"Élan",    u"Heron",   u"Juniper",
                                  u"Slate",   u"Quill",  u"Pebble",  u"Müren",   u"Ember",
                                  u"Tansy",   u"Wren",   u"Hazel",   u"Cobble",  u"Brûle",
                                  u"Mistle",  u"Sorrel", u"Cœur",    u"Gannet",  u"Fennick"};
const char16_t *const kEndings[] = {u" Vale",  u"mouth", u"ford",   u"brook",  u"wick",
                                    u"stead",  u"haven", u"moor",   u" Cross", u"bury",
                                    u" Heath", u"gate",  u" Bridge"};
const char16_t *const kClubWords[] = {u"Rovers",  u"Wanderers", u"Athletic", u"United",
                                      u"FC",      u"Town",      u"Albion",   u"Harriers",
                                      u"Rangers", u"City",      u"Swifts",   u"Comets"};

constexpr int kStemCount = int(std::size(kStems));
constexpr int kEndingCount = int(std::size(kEndings));
constexpr int kClubWordCount = int(std::size(kClubWords));
static_assert(kStemCount * kEndingCount == layout::kTeamCount, "one town per team");

struct DemoTeam
{
    QString name;
    QString shortName;
    quint8 slot;
};

// Team i takes stem i % 25 and an ending and club word that shift with each round of stems, so
// neighbours in the list differ in every part and no (stem, ending) pair repeats.
DemoTeam demoTeam(int team)
{
    const int round = team / kStemCount;
    const int stem = team % kStemCount;
    const QString stemText = QString::fromUtf16(kStems[stem]);
    const QString ending = QString::fromUtf16(kEndings[(stem + round) % kEndingCount]);
    const QString clubWord =
        QString::fromUtf16(kClubWords[(stem * 5 + round * 7) % kClubWordCount]);
    // Initials of stem, ending and club word: "Kestrel Vale FC" is KVF, "Rivermouth Rovers" RMR.
    const QString shortName =
        (QString(stemText.at(0)) + ending.trimmed().at(0) + clubWord.at(0)).toUpper();
    // 37 is odd, so the first 256 teams take every slot value once; the rest repeat some.
    return {stemText + ending + QLatin1Char(' ') + clubWord, shortName,
            quint8((team * 37 + 11) % 256)};
}

// Non-zero everywhere, so no byte outside a name ends that name by accident.
QByteArray filler()
{
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < kFileSize; ++i)
        bytes[i] = char('A' + i % 26);
    return bytes;
}

bool writeDemoFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // From here on the file is ours: a half-written one is removed rather than left looking
    // like a game file.
    const QByteArray bytes = filler();
    bool ok = file.write(bytes) == bytes.size() && file.flush();
    if (!ok)
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    file.close();
    for (int team = 0; ok && team < layout::kTeamCount; ++team) {
        const DemoTeam demo = demoTeam(team);
        ok = layout::writeTeamNames(path, team, demo.name, demo.shortName, error) &&
             layout::writeSlot(path, team, demo.slot, error);
    }
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the unpacked bytes of a game file of made-up teams."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("OUTPUT_FILE"),
                                 QStringLiteral("The file to write. Put -- before a name that "
                                                "starts with a dash."));
    // An option is never taken for a file name: "--help" asks for this text, and a mistyped
    // option is refused rather than written as a file of that name.
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parsed &&
        (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))))
        parser.showHelp();
    if (!parsed || parser.positionalArguments().size() != 1) {
        const QString error = parsed ? QStringLiteral("Give one OUTPUT_FILE.") : parser.errorText();
        std::fprintf(stderr, "zelmor-demo: %s\n\n%s", error.toLocal8Bit().constData(),
                     parser.helpText().toLocal8Bit().constData());
        return 2;
    }
    const QString path = parser.positionalArguments().constFirst();
    QString error;
    if (!writeDemoFile(path, &error)) {
        std::fprintf(stderr, "zelmor-demo: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
