// Every window the menu opens carries the form name the feature table gives it as its
// object name, and is of the class the table names. The object name is what the settings
// sections, the list print keys and the menu key of an open window are made of, so it must
// not move when a class is renamed; the table is what the maintainer's glossary lists.
#include "app/all_windows.h"
#include "shell/app_state.h"
#include "shell/feature_keys.h"
#include "shell/window_registry.h"
#include "test_tree.h"

#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

class TestFeatureWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_tree = std::make_unique<TestTree>();
        m_tree->openAsSuperUser();
        registerAllWindows(m_registry);
    }

    void formNameAndClass_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("formName");
        for (const FeatureKey &k : featureKeys())
            QTest::addRow("%s", qPrintable(k.key)) << k.key << k.windowClass << k.formName;
    }

    void formNameAndClass()
    {
        QFETCH(QString, key);
        QFETCH(QString, windowClass);
        QFETCH(QString, formName);
        QVERIFY(m_registry.contains(key));
        ScriptedInteraction ui;
        for (int i = 0; i < 20; ++i) {
            ui.answer(QMessageBox::Yes);
            ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
        }
        std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
        QVERIFY(window);
        QCOMPARE(window->objectName(), formName);
        QCOMPARE(window->objectName().toUpper(), key);
        const QString cls = QString::fromLatin1(window->metaObject()->className());
        QCOMPARE(cls.section(QStringLiteral("::"), -1), windowClass);
    }

private:
    std::unique_ptr<TestTree> m_tree;
    WindowRegistry m_registry;
};

QTEST_MAIN(TestFeatureWindows)
#include "tst_feature_windows.moc"
