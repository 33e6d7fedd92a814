// Every edit window registered with the dispatcher, field by field: a drop-down, a date
// or a whole number either stores exactly what the operator typed or refuses it with a
// message naming the field, the edit staying open with the typing. The table of windows
// and fields is read from the windows themselves (their controllers' bound fields), so a
// new window or field is walked without being listed here. Likewise every card, barcode
// and accession number field, found by the shared input rule it carries.
#include "app/all_windows.h"
#include "edit_walk.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/browse_edit_controller.h"
#include "shell/code_field.h"
#include "shell/paged_table_model.h"
#include "test_tree.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

enum class Kind { Date, Number, List };

std::optional<Kind> kindOf(QWidget *editor, const QString &type)
{
    if (qobject_cast<QComboBox *>(editor))
        return Kind::List;
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || line->isReadOnly())
        return std::nullopt;
    if (type == QLatin1String("D"))
        return Kind::Date;
    if (type == QLatin1String("I") || type == QLatin1String("S"))
        return Kind::Number;
    return std::nullopt;
}

// How the window names the field: its label, and the dictionary's caption.
QStringList fieldNames(QWidget *window, QWidget *editor, const QString &table, const QString &field)
{
    QStringList names { scalar(TDtsgData::instance().tsg(),
        QStringLiteral("SELECT Fcname FROM fsysdata WHERE UPPER(Ftable) = UPPER(?) AND "
                       "UPPER(Ffield) = UPPER(?)"),
        { table, field })
                            .toString()
                            .trimmed() };
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == editor)
            names << label->text().trimmed();
    names.removeAll(QString());
    return names;
}
} // namespace

Q_DECLARE_METATYPE(lectora::LabelForm)

class TestEditWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void typedValues_data();
    void typedValues();
    void codeRule_data();
    void codeRule();
    void readCodeBack_data();
    void readCodeBack();
    void codeFields_data();
    void codeFields();
    void maskedDateFields_data();
    void maskedDateFields();

private:
    std::unique_ptr<TestTree> m_tree;
    WindowRegistry m_registry;
};

void TestEditWindows::initTestCase()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    registerAllWindows(m_registry);
}

void TestEditWindows::typedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    int rows = 0;
    walkBoundFields(m_registry, m_tree->state(),
        [&](const QString &key, const QString &field, const Binding &binding) {
            const auto kind = kindOf(
                binding.editor, fieldType(m_tree->db(), binding.controller->table(), field));
            if (!kind)
                return;
            QTest::newRow(qPrintable(key + QLatin1Char('/') + field)) << key << field << int(*kind);
            ++rows;
        });
    // The walk itself is what is tested; an empty table would pass without a look.
    QVERIFY(rows > 20);
}

void TestEditWindows::typedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(int, kind);
    QSqlDatabase db = m_tree->db();
    ScriptedInteraction ui;
    // Whatever a window asks on the way (carry the book over, keep the card ...) is
    // answered Yes; what matters here is what reaches the table.
    for (int i = 0; i < 50; ++i)
        ui.answer(QMessageBox::Yes);
    seedReaderCodes(db);
    std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
    const Binding binding = bindingOf(window.get(), field);
    QVERIFY(binding.controller);
    BrowseEditController *c = binding.controller;
    const QString table = c->table();
    window->show();
    const QHash<QString, QVariant> listValues = listValuesOf(window.get());

    const QString stray = QStringLiteral("库外值");
    if (Kind(kind) == Kind::List) {
        // A value from older or imported data that none of the list's items carries.
        auto *list = qobject_cast<QComboBox *>(binding.editor);
        seedRow(db, table, field, stray, listValues);
        QVERIFY(openForEdit(window.get(), c));
        QCOMPARE(list->currentText(), stray);
        ui.clear();
        if (!save(window.get(), c)) {
            // A window that wants one of its list's values refuses the save with a message
            // and keeps the edit; nothing is blanked on the way.
            QVERIFY(!ui.texts().isEmpty());
            QCOMPARE(list->currentText(), stray);
            QCOMPARE(storedValue(db, table, field).toString(), stray);
            return;
        }
        QCOMPARE(storedValue(db, table, field).toString(), stray);
        if (list->isEditable()) {
            // Typed by the operator into an editable list: stored as typed.
            QVERIFY(openForEdit(window.get(), c));
            list->setEditText(QStringLiteral("新打的值"));
            QVERIFY2(save(window.get(), c), qPrintable(ui.texts().join(QLatin1Char('|'))));
            QCOMPARE(storedValue(db, table, field).toString(), QStringLiteral("新打的值"));
        }
        // Opened and saved again without a change: nothing is lost.
        const QVariant before = storedValue(db, table, field);
        QVERIFY(openForEdit(window.get(), c));
        QVERIFY2(save(window.get(), c), qPrintable(ui.texts().join(QLatin1Char('|'))));
        QCOMPARE(storedValue(db, table, field), before);
        return;
    }

    auto *line = qobject_cast<QLineEdit *>(binding.editor);
    const bool date = Kind(kind) == Kind::Date;
    // The number starts below the others, so that a count may rise to theirs.
    seedRow(
        db, table, field, date ? QVariant(QStringLiteral("2026-01-05")) : QVariant(10), listValues);
    QVERIFY(openForEdit(window.get(), c));
    line->setText(date ? QStringLiteral("2026-02-30") : QStringLiteral("2x0"));
    const QString bad = line->text(); // as far as the field's length takes it
    ui.clear();
    QVERIFY2(!save(window.get(), c), "a value that is no date or no number was saved");
    QCOMPARE(line->text(), bad);
    QVERIFY(c->isEditing());
    // The refusal names the field, by its label or its dictionary caption.
    const QStringList names = fieldNames(window.get(), line, table, field);
    QVERIFY2(!ui.texts().isEmpty()
            && std::any_of(names.cbegin(), names.cend(),
                [&](const QString &name) { return ui.texts().constFirst().contains(name); }),
        qPrintable(ui.texts().join(QLatin1Char('|')) + QStringLiteral(" / ")
            + names.join(QLatin1Char(','))));
    QCOMPARE(storedValue(db, table, field).toString(),
        date ? QStringLiteral("2026-01-05") : QStringLiteral("10"));

    // A number inside the field's own range, where it has one (a year).
    int number = 20;
    if (const auto *range = qobject_cast<const QIntValidator *>(line->validator()))
        number = qBound(range->bottom(), number, range->top());
    line->setText(date ? QStringLiteral("2026-02-03") : QString::number(number));
    const QString good = line->text();
    if (date && !line->inputMask().isEmpty()) {
        // A letter typed over the whole masked date is refused; the date is saved as it was.
        line->setFocus();
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_X, Qt::NoModifier);
        QCOMPARE(line->text(), good);
    }
    QVERIFY2(save(window.get(), c), qPrintable(ui.texts().join(QLatin1Char('|'))));
    const QVariant stored = storedValue(db, table, field);
    QCOMPARE(stored.toString(), good);
    if (!date)
        QCOMPARE(stored.typeId(), QMetaType::LongLong); // a number, not its text
    QVERIFY(openForEdit(window.get(), c));
    QCOMPARE(line->text(), good);
    QVERIFY2(save(window.get(), c), qPrintable(ui.texts().join(QLatin1Char('|'))));
    QCOMPARE(storedValue(db, table, field).toString(), good);
}

void TestEditWindows::codeRule_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown"); // the field's text afterwards; "" = refused
    const int any = int(CodeChars::Any), digits = int(CodeChars::Digits);
    const int range = int(CodeChars::DigitsAndDash);
    QTest::newRow("spaces around a full card") << any << 10 << "  0000000006  "
                                               << "0000000006";
    QTest::newRow("spaces around a barcode") << digits << 15 << " 110 "
                                             << "110";
    QTest::newRow("full-width digits") << digits << 15 << "１２３"
                                       << "123";
    QTest::newRow("full-width letters and space") << any << 10 << "　ＡＢ１２"
                                                  << "AB12";
    QTest::newRow("too long, kept whole, not taken") << any << 10 << "00000000061"
                                                     << "00000000061";
    QTest::newRow("letter in a barcode") << digits << 15 << "12a"
                                         << "";
    QTest::newRow("full-width range") << range << 0 << " １－５ "
                                      << "1-5";
    QTest::newRow("inner space kept in a card") << any << 10 << "A 1"
                                                << "A 1";
}

// The shared rule for card, barcode and accession fields, in a line edit as pasted.
void TestEditWindows::codeRule()
{
    QFETCH(int, chars);
    QFETCH(int, length);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QLineEdit edit;
    setUpCodeField(&edit, length, CodeChars(chars));
    edit.insert(pasted);
    QCOMPARE(edit.text(), shown);
    if (!shown.isEmpty())
        QCOMPARE(normalisedCode(pasted), shown);
    // Longer than a code: Enter and leaving the field pass it by.
    QCOMPARE(edit.hasAcceptableInput(), length == 0 || shown.size() <= length);
    // Typed after what is there: the rule holds for every key, the cursor stays in place.
    edit.setText(QStringLiteral("1"));
    edit.setCursorPosition(1);
    edit.insert(QStringLiteral("２"));
    QCOMPARE(edit.text(), QStringLiteral("12"));
    QCOMPARE(edit.cursorPosition(), 2);
}

void TestEditWindows::readCodeBack_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<int>("length");
    QTest::addColumn<LabelForm>("form"); // of the kind the library prints
    QTest::addColumn<QString>("code"); // "" = refused
    const LabelForm itself = LabelForm::AsItself;
    const LabelForm i25 = LabelForm::Interleaved;
    const LabelForm ean = LabelForm::Ean;
    const LabelForm itf = LabelForm::Itf14;
    QTest::newRow("the code") << "000000000000123" << 15 << i25 << "000000000000123";
    QTest::newRow("a short code as typed") << "123" << 15 << ean << "123";
    QTest::newRow("Interleaved 2 of 5 of an odd-length code")
        << "0000000000000123" << 15 << i25 << "000000000000123";
    // The same characters are the code 000000000000012 typed with its last digit twice:
    // read as a label only where the library prints Interleaved 2 of 5.
    QTest::newRow("0+code where the library prints Code 128")
        << "0000000000000123" << 15 << itself << "";
    QTest::newRow("0+code where the library prints EAN") << "0000000000000123" << 15 << ean << "";
    QTest::newRow("one digit more, no leading 0") << "9000000000000123" << 15 << i25 << "";
    QTest::newRow("a leading 0 on an even-length code") << "0000000000124" << 12 << i25 << "";
    QTest::newRow("one digit more on an even-length code") << "012345678901" << 10 << i25 << "";
    QTest::newRow("EAN-13 of an 8-digit code") << "0000000001236" << 8 << ean << "00000123";
    QTest::newRow("EAN-13 where the library prints Interleaved 2 of 5")
        << "0000000001236" << 8 << i25 << "";
    QTest::newRow("EAN-13 of the issue's copy 00000700")
        << "0000000007009" << 8 << ean << "00000700";
    QTest::newRow("EAN-13 whose check digit fails") << "0000000001235" << 8 << ean << "";
    QTest::newRow("EAN-13 of a code with more than zeros before it")
        << "1000000001235" << 8 << ean << "";
    QTest::newRow("EAN-8 of a 6-digit code") << "00001236" << 6 << ean << "000123";
    QTest::newRow("ITF-14 of a 12-digit code") << "06291041500213" << 12 << itf << "629104150021";
    QTest::newRow("ITF-14 where the library prints EAN") << "06291041500213" << 12 << ean << "";
    QTest::newRow("twice the code") << "000000000000123000000000000123" << 15 << i25 << "";
    QTest::newRow("a letter in it") << "00000000000012A" << 15 << i25 << "";
}

// A scanned label reads back to the code it was printed for, through the one rule the
// label maker draws by; anything else is refused whole, naming what came in.
void TestEditWindows::readCodeBack()
{
    QFETCH(QString, scanned);
    QFETCH(int, length);
    QFETCH(LabelForm, form);
    QFETCH(QString, code);
    const CodeReading reading
        = readCode(scanned, length, CodeChars::Digits, QStringLiteral("图书条码号"), form);
    QCOMPARE(reading.code, code);
    if (code.isEmpty())
        QCOMPARE(reading.refusal,
            QStringLiteral("“%1”不是图书条码号（图书条码号至多%2位），未予处理。")
                .arg(scanned)
                .arg(length));
    else
        QVERIFY(reading.ok());
}

void TestEditWindows::codeFields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("field"); // among the window's line edits
    QStringList keys = m_registry.keys();
    keys.sort();
    QStringList found;
    ScriptedInteraction ui;
    for (const QString &key : std::as_const(keys)) {
        std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
        if (!window)
            continue;
        const QList<QLineEdit *> edits = window->findChildren<QLineEdit *>();
        for (int i = 0; i < edits.size(); ++i) {
            if (!qobject_cast<const CodeValidator *>(edits.at(i)->validator()))
                continue;
            const QString name = key + QLatin1Char('/') + edits.at(i)->objectName();
            QTest::newRow(qPrintable(name)) << key << i;
            found << name;
        }
    }
    // The counter windows and the reader registration, whose fields the walk must meet.
    for (const char *expected : { "FORMTSGDZJS/Editjszh", "FORMTSGDZJS/Editcch",
             "FORMTSGDZHS/Editcch", "FORMTSGDZHS/maskedit1", "FORMTSGTSXJ/Editcch",
             "FORMTSGTSXJ/MaskEditjsz", "FORMTSGDZGS/Editjszh", "FORMTSGDZDJ/DBEdit3" })
        QVERIFY2(found.contains(QLatin1String(expected)), expected);
}

// Every such field of every window: spaces around a pasted number are dropped before the
// field's length counts, full-width digits are read as digits, and a number longer than
// the field is kept whole, for the window to read or refuse.
void TestEditWindows::codeFields()
{
    QFETCH(QString, key);
    QFETCH(int, field);
    ScriptedInteraction ui;
    std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
    window->show();
    QLineEdit *edit = window->findChildren<QLineEdit *>().value(field);
    QVERIFY(edit);
    const auto *rule = qobject_cast<const CodeValidator *>(edit->validator());
    QVERIFY(rule);
    const int length = rule->maxLength() > 0 ? rule->maxLength() : 6;
    const QString number = QStringLiteral("6").rightJustified(length, u'0');
    QString fullWidth;
    for (const QChar c : number)
        fullWidth += QChar(char16_t(c.unicode() + 0xFEE0));
    // The window's own lookups on a complete number are not what is tested here.
    const QSignalBlocker quiet(edit);
    edit->clear();
    edit->insert(QStringLiteral("  ") + number + QStringLiteral("  "));
    QCOMPARE(edit->text(), number);
    edit->clear();
    edit->insert(fullWidth);
    QCOMPARE(edit->text(), number);
    // A number longer than the field, typed key by key as a scanner types it, is kept
    // whole (never cut to its first digits) and not taken.
    edit->clear();
    for (const QChar c : number + QLatin1Char('1'))
        edit->insert(QString(c));
    QCOMPARE(edit->text(), number + QLatin1Char('1'));
    QCOMPARE(edit->hasAcceptableInput(), rule->maxLength() == 0);
    QVERIFY(ui.prompts().isEmpty());
}

QList<QLineEdit *> dateFieldsOf(QWidget *window)
{
    QList<QLineEdit *> fields;
    for (QLineEdit *line : window->findChildren<QLineEdit *>())
        if (line->inputMask().startsWith(QLatin1String("9999-99-99")))
            fields << line;
    return fields;
}

// Every masked date field of every window: what the operator did not delete stays.
void TestEditWindows::maskedDateFields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    ScriptedInteraction ui;
    QStringList keys = m_registry.keys();
    keys.sort();
    int rows = 0;
    for (const QString &key : std::as_const(keys)) {
        std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
        if (!window)
            continue;
        const QList<QLineEdit *> fields = dateFieldsOf(window.get());
        for (int i = 0; i < fields.size(); ++i) {
            const QString name = fields.at(i)->objectName();
            QTest::newRow(
                qPrintable(key + QLatin1Char('/') + (name.isEmpty() ? QString::number(i) : name)))
                << key << i;
            ++rows;
        }
    }
    // 期刊编目, 读者登记, 期刊注销 and 图书注销 at least.
    QVERIFY(rows >= 4);
}

void TestEditWindows::maskedDateFields()
{
    QFETCH(QString, key);
    QFETCH(int, index);
    ScriptedInteraction ui;
    std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
    QLineEdit *line = dateFieldsOf(window.get()).value(index);
    QVERIFY(line);
    // As while an edit is open: the field and the panels around it take keys.
    for (QWidget *w = line; w && w != window.get(); w = w->parentWidget())
        w->setEnabled(true);
    line->setReadOnly(false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    line->setFocus();
    const QString date = QStringLiteral("2026-12-15");
    line->setText(date);

    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_B, Qt::NoModifier);
    QCOMPARE(line->text(), date);
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(line->text(), date);
    // Digits still replace a selected date, also one that starts as the old one does, with
    // each key handled as the event loop hands it on (a restore is queued).
    for (const QString &typed : { QStringLiteral("20270105"), QStringLiteral("19991231") }) {
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        for (const QChar digit : typed) {
            QTest::keyClick(line, digit.toLatin1());
            QCoreApplication::processEvents();
        }
        QCOMPARE(line->text(), typed.left(4) + u'-' + typed.mid(4, 2) + u'-' + typed.mid(6));
    }
    // Emptied on purpose: the field is empty, which a save stores as no date.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Delete);
    QCOMPARE(
        line->displayText().remove(QLatin1Char('-')).trimmed().remove(QLatin1Char('_')), QString());
}

QTEST_MAIN(TestEditWindows)
#include "tst_edit_windows.moc"
