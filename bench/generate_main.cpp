// Makes a synthetic library database for benchmarks:
//   lectora-generate --out FILE [--titles N] [--readers N] [--loans N] [--table-password P]
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "sample_library.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

using namespace lectora;

// Returns 0 on success, 2 when --out is missing, and 1 when the file already exists or any DbError
// is raised.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // --out has no default, so leaving it out yields an empty value and the usage message.
    parser.addOption({ QStringLiteral("out"), QStringLiteral("Database file to make."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("titles"), QStringLiteral("Number of titles."),
        QStringLiteral("n"), QStringLiteral("200") });
    // A value of 0 for --readers and --loans is passed into the size unchanged.
    parser.addOption({ QStringLiteral("readers"),
        QStringLiteral("Number of readers (default: half the titles)."), QStringLiteral("n"),
        QStringLiteral("0") });
    parser.addOption({ QStringLiteral("loans"),
        QStringLiteral("Number of loan rows, open and returned (default: five per copy)."),
        QStringLiteral("n"), QStringLiteral("0") });
    parser.addOption(
        { QStringLiteral("table-password"), QStringLiteral("Table password of the library."),
            QStringLiteral("p"), QStringLiteral("bench") });
    parser.process(app);
    QTextStream err(stderr);
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty()) {
        err << "usage: lectora-generate --out FILE [--titles N] [--readers N] [--loans N]\n";
        return 2;
    }
    // An existing file is never overwritten or extended.
    if (QFile::exists(out)) {
        err << "lectora-generate: " << out << " exists\n";
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        QSqlDatabase db = openDatabaseFile(QStringLiteral("generate"), out, true);
        createLibraryDatabase(db, parser.value(QStringLiteral("table-password")));
        // toInt gives 0 for non-numeric text, so a bad --titles asks for an empty library.
        SampleLibrarySize size { parser.value(QStringLiteral("titles")).toInt() };
        // Integer division: 200 titles give 8 staged records, and fewer than 25 titles give none.
        size.stagedRecords = size.titles / 25;
        size.readers = parser.value(QStringLiteral("readers")).toInt();
        size.loans = parser.value(QStringLiteral("loans")).toLongLong();
        // The loans are the bulk of it, and the generator never looks them up.
        BulkLoad load(db, { QStringLiteral("TSG_TSLT") });
        generateSampleLibrary(db, size);
        // If a DbError is thrown during generation, this step is skipped.
        load.finish();
    } catch (const DbError &e) {
        err << "lectora-generate: " << e.text() << "\n";
        return 1;
    }
    // The time covers opening, schema creation and generation, e.g. 1500 ms prints 1.5. The titles
    // figure is the option text, not the parsed number.
    QTextStream(stdout) << QStringLiteral("{\"name\":\"generate\",\"titles\":%1,\"seconds\":%2}\n")
                               .arg(parser.value(QStringLiteral("titles")))
                               .arg(timer.elapsed() / 1000.0);
    return 0;
}
