// A window left open when the program ends keeps what it keeps when the operator closes
// it: its grid's columns as arranged, its order, its page settings. Walked over every
// window of the menu: the settings file after the main window has closed holds every line
// the same window writes when it is closed by itself.
#include "app/all_windows.h"
#include "file_bytes.h"
#include "shell/feature_keys.h"
#include "shell/feature_window.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "window_walk.h"

#include <QHeaderView>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

const QByteArray kSettings("[tsgcs]\r\nTSGMC=Library\r\nTXMLEN=15\r\n");

// Arranges the columns of each grid in sight as an operator does: the first column shown
// is widened to 123 pixels and moved behind the next one.
void arrangeColumns(QWidget *window)
{
    for (QTableView *grid : window->findChildren<QTableView *>()) {
        QHeaderView *header = grid->horizontalHeader();
        if (!grid->isVisible() || !grid->model() || header->count() == 0)
            continue;
        const int first = header->logicalIndex(0);
        header->resizeSection(first, 123);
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

class TestLayoutsAtExit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_tree = std::make_unique<TestTree>();
        m_tree->openAsSuperUser();
        registerAllWindows(m_registry);
    }

    void windowLeftOpenKeepsItsSettings_data()
    {
        QTest::addColumn<QString>("key");
        for (const FeatureKey &k : featureKeys())
            QTest::newRow(qPrintable(k.key)) << k.key;
    }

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
        const QByteArray atExit = readFile(file);

        const QList<QByteArray> kept = linesOf(atExit);
        for (const QByteArray &line : linesOf(byItself))
            QVERIFY2(kept.contains(line), line.constData());
        m_keepers += byItself.contains("LLNAME") ? 1 : 0;
    }

    // The walk met the windows that keep a grid's columns, not only ones that keep none.
    void cleanupTestCase() { QVERIFY(m_keepers >= 20); }

private:
    std::unique_ptr<TestTree> m_tree;
    WindowRegistry m_registry;
    int m_keepers = 0;
};

QTEST_MAIN(TestLayoutsAtExit)
#include "tst_layouts_at_exit.moc"
