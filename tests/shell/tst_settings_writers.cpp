// Every window the menu opens that keeps settings (its grid's columns, its sort order, its
// page settings) saves them as it closes through the one save of the settings file; when
// that save fails the operator is told which file and why, and the file keeps every byte
// it had. Walked over every window of the menu, for each real cause of a failed save. A
// window left open when the program ends keeps the same as when it is closed by itself.
#include "app/all_windows.h"
#include "file_bytes.h"
#include "shell/app_state.h"
#include "shell/feature_keys.h"
#include "shell/feature_window.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "window_walk.h"

#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace lectora;
using namespace lectora::test;

namespace {

const QString kNotSaved = QStringLiteral("设置没有保存：");

// What the file holds before each close: the last line is not text in any encoding the
// file may be in, for the "unreadable line" rows, and is kept as it is.
const QByteArray kSettings("[tsgcs]\r\nTSGMC=Library\r\nTXMLEN=15\r\n");
const QByteArray kBadLine("; \xFF\xFE\x80\r\n");

// Arranges the columns of each grid in sight as an operator does: the first column shown
// is widened to 123 pixels and moved behind the next one.
void arrangeColumns(QWidget *window)
{
    for (QTableView *grid : window->findChildren<QTableView *>()) {
        QHeaderView *header = grid->horizontalHeader();
        if (!grid->isVisible() || !grid->model() || header->count() == 0)
            continue;
        header->resizeSection(header->logicalIndex(0), 123);
        if (header->count() > 1)
            header->moveSection(0, 1);
    }
}

QList<QByteArray> linesOf(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

class TestSettingsWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_tree = std::make_unique<TestTree>();
        m_tree->openAsSuperUser();
        registerAllWindows(m_registry);
    }

    void failedSaveIsTold_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        const QList<std::pair<QString, QString>> failures {
            { QStringLiteral("read-only file"), QStringLiteral("文件是只读的") },
            { QStringLiteral("unreadable line"), QString() },
            { QStringLiteral("full disk"), QStringLiteral("磁盘已满") },
        };
        for (const FeatureKey &k : featureKeys())
            for (const auto &[failure, reason] : failures)
                QTest::addRow("%s, %s", qPrintable(k.key), qPrintable(failure))
                    << k.key << failure << reason;
    }

    // The window is opened and closed on a sound file: a window that writes the file then
    // is a writer. On the failing file the same window tells the failure once, naming the
    // file and the reason, and leaves the file as it was; a window that writes nothing
    // tells nothing.
    void failedSaveIsTold()
    {
        QFETCH(QString, key);
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        AppState &state = m_tree->state();
        const QString sound = state.settingsFile();
        writeFile(sound, kSettings);
        QVERIFY(openAndClose(key).filter(kNotSaved).isEmpty());
        const QByteArray soundAfter = readFile(sound);
        const bool writer = soundAfter != kSettings;
        m_writers += writer ? 1 : 0;

        QString disk;
        if (failure == QLatin1String("full disk")) {
            if (::geteuid() != 0)
                LECTORA_SKIP(QStringLiteral("mounting a small file system needs root"));
            disk = state.PubDir + QStringLiteral("disk");
            QVERIFY(QDir().mkpath(disk));
            QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                         { "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk }),
                0);
        }
        const QString oldPubDir = state.PubDir;
        const auto restore = qScopeGuard([&] {
            state.PubDir = oldPubDir;
            QFile::setPermissions(sound, QFile::ReadOwner | QFile::WriteOwner);
            if (!disk.isEmpty())
                QProcess::execute(QStringLiteral("umount"), { disk });
        });
        QByteArray before = kSettings;
        if (failure == QLatin1String("unreadable line"))
            before += kBadLine;
        if (!disk.isEmpty())
            state.PubDir = disk + QLatin1Char('/');
        const QString file = state.settingsFile();
        writeFile(file, before);
        if (failure == QLatin1String("read-only file"))
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        if (!disk.isEmpty()) {
            QFile filler(disk + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) { }
        }

        const QStringList told = openAndClose(key).filter(kNotSaved);
        if (failure == QLatin1String("unreadable line")) {
            // No reason not to save: the line keeps its bytes, and every other line is what
            // the same save writes into a sound file.
            QCOMPARE(told, QStringList());
            QByteArray after = readFile(file);
            QVERIFY(after.contains(kBadLine));
            QCOMPARE(after.remove(after.indexOf(kBadLine), kBadLine.size()), soundAfter);
            return;
        }
        const QString expected
            = QStringLiteral("设置没有保存：设置文件“%1”写不进去，%2。原有的设置不变。")
                  .arg(QDir::toNativeSeparators(file), reason);
        QCOMPARE(told, writer ? QStringList { expected } : QStringList());
        QCOMPARE(readFile(file), before);
    }

    void windowLeftOpenKeepsItsSettings_data()
    {
        QTest::addColumn<QString>("key");
        for (const FeatureKey &k : featureKeys())
            QTest::newRow(qPrintable(k.key)) << k.key;
    }

    // The window's grids arranged, then closed by itself; the same again in a main window
    // that the operator leaves with the window open: the file at the end holds every line
    // the window wrote by itself.
    void windowLeftOpenKeepsItsSettings()
    {
        QFETCH(QString, key);
        const QString file = m_tree->state().settingsFile();
        ScriptedInteraction ui;
        answerEverything(ui);

        writeFile(file, kSettings);
        {
            std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
            auto *feature = qobject_cast<FeatureWindow *>(window.get());
            if (!feature)
                QSKIP("a dialog, which is answered before the program can end");
            window->show();
            arrangeColumns(window.get());
            feature->closeWindow();
        }
        const QByteArray byItself = readFile(file);

        writeFile(file, kSettings);
        {
            MainWindow main(m_tree->state(), m_tree->data(), m_registry);
            main.show();
            main.dispatch(key);
            QWidget *window = main.FindChildForm(key);
            QVERIFY(window);
            arrangeColumns(window);
            answerEverything(ui);
            main.close();
            QVERIFY(!main.isVisible());
        }
        const QList<QByteArray> atExit = linesOf(readFile(file));
        for (const QByteArray &line : linesOf(byItself))
            QVERIFY2(atExit.contains(line), line.constData());
        m_layoutKeepers += byItself.contains("LLNAME") ? 1 : 0;
    }

    // The walks met the windows that keep settings and grid layouts, not only ones that
    // keep none.
    void cleanupTestCase()
    {
        QVERIFY(m_writers >= 20);
        QVERIFY(m_layoutKeepers >= 20);
    }

private:
    // Opens the window of `key` and closes it as the operator does; what it told.
    QStringList openAndClose(const QString &key)
    {
        ScriptedInteraction ui;
        for (int i = 0; i < 20; ++i) {
            ui.answer(QMessageBox::Yes);
            ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
        }
        {
            std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
            if (!window)
                return { QStringLiteral("no window") };
            window->show();
            if (auto *feature = qobject_cast<FeatureWindow *>(window.get()))
                feature->closeWindow();
        }
        return ui.texts();
    }

    std::unique_ptr<TestTree> m_tree;
    WindowRegistry m_registry;
    int m_writers = 0;
    int m_layoutKeepers = 0;
};

QTEST_MAIN(TestSettingsWriters)
#include "tst_settings_writers.moc"
