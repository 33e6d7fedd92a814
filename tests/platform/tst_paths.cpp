/*
 * Checks how the program's root folder is derived from the folder it runs in, and how the data,
 * temp, public, help, photo and sample folders are resolved under that root. Folders are matched
 * without regard to case, and a fallback name is used when a folder is absent. A call with no root
 * gives an all-empty result. Each slot builds its own temporary tree, so the slots need no
 * particular order.
 */
#include "platform/paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    void rootFromProgramDir_data();
    void rootFromProgramDir();
    void subFoldersFoundCaseBlind();
    void sampleDataMode();
    void noRootNoTree();
};

// The rows pin down the rule: the root is the text up to and including the slash of the first
// "/bin", in any case, even when that "/bin" starts a longer name. A "bin" with no slash before it
// does not count. For "/BINS/LIB/BIN/" the first match sits at index 0, so the root is "/". For
// "/srv/lib/Bin" the match is at index 8, so the root is the first nine characters, "/srv/lib/".
void TestPaths::rootFromProgramDir_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("root");
    QTest::newRow("upper case") << "/srv/LIB/BIN/"
                                << "/srv/LIB/";
    QTest::newRow("lower case kept as it is") << "/srv/lib/bin/"
                                              << "/srv/lib/";
    QTest::newRow("no trailing slash") << "/srv/lib/Bin"
                                       << "/srv/lib/";
    QTest::newRow("first /BIN decides") << "/BINS/LIB/BIN/"
                                        << "/";
    QTest::newRow("BIN inside a name is not it") << "/srv/cabin/BIN/"
                                                 << "/srv/cabin/";
    // Without any "/bin" the result is empty, not the program folder itself.
    QTest::newRow("no BIN") << "/usr/local/lectora"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPaths::rootFromProgramDir()
{
    QFETCH(QString, programDir);
    QFETCH(QString, root);
    QCOMPARE(rootDirFromProgramDir(programDir), root);
}

void TestPaths::subFoldersFoundCaseBlind()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QDir dir(tmp.path());
    for (const char *name : { "USERDB", "Temp", "syspub", "Help" })
        QVERIFY(dir.mkdir(QString::fromLatin1(name)));
    QFile file(dir.filePath(QStringLiteral("photo"))); // a file is no folder
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // The root is given without its trailing "/": it gets one.
    const TreeDirs dirs = treeDirs(tmp.path(), false);
    const QString root = tmp.path() + QLatin1Char('/');
    QCOMPARE(dirs.RootDir, root);
    // Folders that are found keep the case they have on disk.
    QCOMPARE(dirs.DataDir, root + "USERDB/");
    QCOMPARE(dirs.TempDir, root + "Temp/");
    QCOMPARE(dirs.PubDir, root + "syspub/");
    QCOMPARE(dirs.HelpDir, root + "Help/");
    QCOMPARE(dirs.PhotoDir, root + "photo/");
    // No sample folder was made, so SampleDir falls back to the upper-case name "SAMPDATA" under
    // the root.
    QCOMPARE(dirs.SampleDir, root + "SAMPDATA/");
    QCOMPARE(inDir(dirs.PubDir, QStringLiteral("tsgcshcs.ini")), root + "syspub/tsgcshcs.ini");
}

void TestPaths::sampleDataMode()
{
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("sampdata")));
    // A root that already ends in "/" gets no second slash. With the sample flag set, the data
    // folder is the sample folder found case-blind, so both fields name "sampdata/".
    const TreeDirs dirs = treeDirs(tmp.path() + QLatin1Char('/'), true);
    QCOMPARE(dirs.DataDir, tmp.path() + "/sampdata/");
    QCOMPARE(dirs.SampleDir, dirs.DataDir);
}

void TestPaths::noRootNoTree()
{
    // With no root nothing is resolved: even the fallback names stay empty rather than becoming
    // relative paths.
    const TreeDirs dirs = treeDirs(QString(), false);
    QVERIFY(dirs.RootDir.isEmpty() && dirs.DataDir.isEmpty() && dirs.TempDir.isEmpty()
        && dirs.PubDir.isEmpty() && dirs.PhotoDir.isEmpty() && dirs.HelpDir.isEmpty()
        && dirs.SampleDir.isEmpty());
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
