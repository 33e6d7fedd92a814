// Writes the sample data sets the installation puts into the help folder: the tables of a
// small sample library as the general data exchange reads them, once as text files and
// once as dBASE files, each set zipped. Run by the build; the installer carries the two
// archives.

#include "maintenance/data_exchange.h"
#include "maintenance/dbase_writer.h"
#include "maintenance/table_files.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/library_database.h"
#include "platform/safe_file.h"
#include "platform/table_schema.h"
#include "platform/zip_archive.h"
#include "sample_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace lectora;
using namespace lectora::maintenance;

namespace {

bool writeArchive(const QString &path, const QList<ZipEntry> &entries)
{
    // A fixed stamp: the same sources make the same archives.
    const QByteArray bytes = zipArchive(entries, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    return !bytes.isEmpty() && replaceFileContents(path, bytes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lectora-sample-sets OUTPUT-FOLDER\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir work;
    if (!work.isValid() || !QDir().mkpath(output))
        return 1;
    QList<ZipEntry> text;
    QList<ZipEntry> dbase;
    try {
        QSqlDatabase db = openDatabaseFile(
            QStringLiteral("samplesets"), work.filePath(QStringLiteral("tsg.sqlite")), true);
        createLibraryDatabase(db, QStringLiteral("sample"));
        generateSampleLibrary(db, SampleLibrarySize { 60 });
        const QString textFolder = work.filePath(QStringLiteral("text"));
        QDir().mkpath(textFolder);
        DataExchange(db).exportText(textFolder);

        // The library's own tables, as a backup has them: no operators, no dictionary.
        const Dictionary dictionary = Dictionary::fromDatabase(db);
        for (const BackupTable &t : backupTables(db)) {
            const TableDef *def = dictionary.table(t.table);
            if (!def || !tableExists(db, def->table))
                continue;
            QFile exported(QDir(textFolder).filePath(def->table + QStringLiteral(".txt")));
            if (!exported.open(QIODevice::ReadOnly))
                return 1;
            text << ZipEntry { def->table + QStringLiteral(".txt"), exported.readAll() };
            dbase << ZipEntry { def->table + QStringLiteral(".dbf"),
                dbaseTableFile(db, *def, QDate(2026, 1, 1)) };
        }
    } catch (const DbError &error) {
        std::fprintf(stderr, "lectora-sample-sets: %s\n", error.what());
        return 1;
    }
    closeDatabase(QStringLiteral("samplesets"));
    if (!writeArchive(QDir(output).filePath(QStringLiteral("sample-text.zip")), text)
        || !writeArchive(QDir(output).filePath(QStringLiteral("sample-dbase.zip")), dbase))
        return 1;
    return 0;
}
