// Every field that takes a copy's code reads what a scanner types into it (the characters
// of a label, then Enter) as one thing: the code itself, a label in the form the library
// prints read back to its copy's code, or nothing, refused naming the whole scan. Never a
// part of the scan, never another copy. The windows' fields are found by a walk over every
// window the program registers (a field whose caption or name says it holds a copy's code);
// the dialogs' by a walk over the program's dialogs that take one. The counters' fields
// are driven by keys under X (tests/circulation/tst_counter_scans.cpp).
#include "app/all_windows.h"
#include "catalog/accession_number_dialogs.h"
#include "catalog/write_off_condition_dialog.h"
#include "circulation/overdue_notices_window.h"
#include "ean13_label.h"
#include "periodicals/bound_volume_dialogs.h"
#include "platform/ini_file.h"
#include "printing/holdings_search.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/locate_dialog.h"
#include "shell/printed_code.h"
#include "shell/text_routines.h"
#include "shell/window_registry.h"
#include "statistics/holdings_search_dialogs.h"
#include "test_tree.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

// What a scanner may type into a copy's code field.
enum class Scan {
    Code, // the code itself
    Interleaved, // its Interleaved 2 of 5 label: "0" + the code, the library printing that
    Ean, // its EAN-13 label, the library printing EAN-13
    InterleavedNotPrinted, // "0" + the code where the library prints EAN-13
    Isbn, // a book's own EAN-13 (its ISBN), whose last digits before the check are the code
    OneLonger, // the code with a digit more, no label of any code
    Card, // a reader's card, letters and all
};

// The library a scan is made in: the code length, the kind its labels are printed in and
// the length of the codes 制作条码 makes.
struct Library
{
    int length;
    int kind; // 制作条码's position: 1 Interleaved2of5, 9 EAN13
    int labelLength;
};

Library libraryOf(Scan scan)
{
    switch (scan) {
    case Scan::Code:
    case Scan::Interleaved:
        return { 15, 1, 15 };
    case Scan::Ean:
    case Scan::Isbn:
        return { 8, 9, 8 };
    case Scan::InterleavedNotPrinted:
        return { 15, 9, 15 };
    case Scan::OneLonger:
    case Scan::Card:
        break;
    }
    return { 15, 1, 8 }; // a fresh installation
}

const QString kCard = QStringLiteral("Y000000042");

// A field and the window or dialog that holds it.
struct Holder
{
    std::unique_ptr<QWidget> widget;
    QLineEdit *field = nullptr;
    // What the holder took from the field once the scan's Enter was seen.
    std::function<QString()> taken;
};

using MakeHolder = std::function<Holder(TestTree &)>;

// The caption a window shows for `edit`: its form label, the label before it in its row,
// or its buddy.
QString captionOf(QLineEdit *edit)
{
    QWidget *parent = edit->parentWidget();
    if (!parent)
        return {};
    for (QLabel *label : parent->findChildren<QLabel *>())
        if (label->buddy() == edit)
            return label->text();
    for (QLayout *layout : parent->findChildren<QLayout *>()) {
        if (auto *form = qobject_cast<QFormLayout *>(layout)) {
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(edit)))
                return label->text();
        }
        const int index = layout->indexOf(edit);
        if (index <= 0)
            continue;
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row, column, rows, columns;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            if (QLayoutItem *item = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr)
                if (auto *label = qobject_cast<QLabel *>(item->widget()))
                    return label->text();
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(layout->itemAt(index - 1)->widget()))
            return label->text();
    }
    return {};
}

// A field whose caption or name says it holds a copy's code (条码, 登记号 of a copy).
bool takesCopyCode(QLineEdit *edit)
{
    const QString caption = captionOf(edit);
    static const QRegularExpression name(
        QStringLiteral("txm|cch"), QRegularExpression::CaseInsensitiveOption);
    const bool copyCaption
        = (caption.contains(QStringLiteral("条码")) || caption.contains(QStringLiteral("条形码"))
              || caption == QStringLiteral("到：") || caption.startsWith(QStringLiteral("登记号")))
        && !caption.contains(QStringLiteral("总括"));
    return copyCaption || name.match(edit->objectName()).hasMatch();
}

} // namespace

Q_DECLARE_METATYPE(Scan)
Q_DECLARE_METATYPE(MakeHolder)

class TestCopyCodeFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aScanIsTakenWholeOrRefused_data();
    void aScanIsTakenWholeOrRefused();
    void labelKindFollowsTheSettingsFile();
    void enterIsTheFieldsBeforeTheWindows_data();
    void enterIsTheFieldsBeforeTheWindows();

private:
    WindowRegistry m_registry;
};

void TestCopyCodeFields::initTestCase()
{
    registerAllWindows(m_registry);
}

void TestCopyCodeFields::aScanIsTakenWholeOrRefused_data()
{
    QTest::addColumn<MakeHolder>("make");
    QTest::addColumn<Scan>("scan");

    QList<std::pair<QString, MakeHolder>> fields;
    // The windows, walked: every field of every registered window that takes a copy's
    // code. The counters' scan fields are the counters' own (driven under X).
    static const QStringList counters { "FORMTSGDZJS", "FORMTSGDZHS", "FORMTSGTSXJ",
        "FORMTSGDZFK" };
    {
        TestTree tree;
        tree.openAsSuperUser();
        ScriptedInteraction ui;
        QStringList keys = m_registry.keys();
        keys.sort();
        for (const QString &key : std::as_const(keys)) {
            if (counters.contains(key))
                continue;
            std::unique_ptr<QWidget> window(m_registry.create(key, tree.state(), nullptr));
            if (!window)
                continue;
            const QList<QLineEdit *> edits = window->findChildren<QLineEdit *>();
            for (int i = 0; i < edits.size(); ++i) {
                QLineEdit *edit = edits.at(i);
                // A field that takes no keys (a copy's code shown) takes no scan.
                if (!takesCopyCode(edit) || edit->isReadOnly())
                    continue;
                const QString objectName = edit->objectName();
                fields.append({ key + QLatin1Char('/') + objectName, [this, key, i](TestTree &t) {
                                   Holder h;
                                   h.widget.reset(m_registry.create(key, t.state(), nullptr));
                                   h.field = h.widget->findChildren<QLineEdit *>().value(i);
                                   QLineEdit *f = h.field;
                                   h.taken = [f] { return f->text(); };
                                   return h;
                               } });
            }
        }
    }
    // At least 个别财产登记's range.
    QVERIFY(std::any_of(fields.cbegin(), fields.cend(),
        [](const auto &f) { return f.first == QLatin1String("FORMTSGDLHDY/Edit1"); }));

    // The dialogs that take a copy's code.
    fields.append({ QStringLiteral("图书登记号 number dialog/Edit1"), [](TestTree &t) {
                       Holder h;
                       auto *d = new AccessionNumberDialog(t.state(), { QStringLiteral("总馆") });
                       h.widget.reset(d);
                       h.field = d->Edit1;
                       h.taken = [d] { return d->confirmed() ? d->numberText() : QString(); };
                       return h;
                   } });
    fields.append({ QStringLiteral("登记号检测/Edit1"), [](TestTree &t) {
                       Holder h;
                       auto *d = new AccessionNumberCheckDialog(t.db(), t.state());
                       h.widget.reset(d);
                       h.field = d->Edit1;
                       h.taken = [d] { return d->Edit1->text(); };
                       return h;
                   } });
    fields.append({ QStringLiteral("图书注销 数据查询/Edit1"), [](TestTree &t) {
                       Holder h;
                       static QSqlQueryModel list;
                       auto *d = new WriteOffConditionDialog(t.state(), t.db(),
                           CopyQueryRequest { kWriteoffQueryExcludeFields, "TSG_TSGC", &list });
                       h.widget.reset(d);
                       h.field = d->Edit1;
                       d->nottime->setCurrentWidget(d->Edit1);
                       // The condition's value, unpadded again (the page pads it to 20).
                       const int length = t.state().BarcodeLength;
                       h.taken = [d, length] {
                           QString v = d->Edit1->text();
                           while (v.size() > length && v.startsWith(u'0'))
                               v.remove(0, 1);
                           return v;
                       };
                       return h;
                   } });
    fields.append({ QStringLiteral("图书催还单 条件/EditTsTxm"), [](TestTree &t) {
                       Holder h;
                       auto *d = new OverdueNoticeConditionsDialog(copyCodeRule(t.state()));
                       h.widget.reset(d);
                       h.field = d->EditTsTxm;
                       h.taken = [d] { return d->EditTsTxm->text(); };
                       return h;
                   } });
    fields.append({ QStringLiteral("馆藏查询 条件/Edittxm"), [](TestTree &t) {
                       Holder h;
                       auto *d = new HoldingsSearchConditionsDialog(copyCodeRule(t.state()));
                       h.widget.reset(d);
                       h.field = d->Edittxm;
                       h.taken = [d] { return d->Edittxm->text(); };
                       return h;
                   } });
    fields.append({ QStringLiteral("打印 查询/Edittxm"), [](TestTree &t) {
                       Holder h;
                       static printing::SelectionCondition kept;
                       auto *d = new printing::HoldingsSearchDialog(
                           QStringLiteral("Formtscx"), copyCodeRule(t.state()), kept);
                       h.widget.reset(d);
                       h.field = d->Edittxm;
                       h.taken = [d] { return d->Edittxm->text(); };
                       return h;
                   } });
    fields.append({ QStringLiteral("编目定位查找/EditTxm"), [](TestTree &t) {
                       Holder h;
                       LocateRequest request;
                       request.BarcodeLength = t.state().BarcodeLength;
                       request.settingsFile = t.state().settingsFile();
                       auto *d = new LocateDialog(request);
                       h.widget.reset(d);
                       h.field = d->EditTxm;
                       h.taken = [d] { return d->EditTxm->text(); };
                       return h;
                   } });
    fields.append(
        { QStringLiteral("期刊装订/EditBH"), [](TestTree &t) {
             Holder h;
             auto *d = new periodicals::BoundVolumeBatchDialog(
                 { QStringLiteral("TSG_QKBM"), QStringLiteral("RK1") }, t.db(), t.state());
             h.widget.reset(d);
             h.field = d->EditBH;
             h.taken = [d] { return d->EditBH->text(); };
             return h;
         } });

    const struct
    {
        const char *name;
        Scan scan;
    } scans[] = {
        { "the code", Scan::Code },
        { "0+code (Interleaved 2 of 5 printed)", Scan::Interleaved },
        { "EAN-13 (EAN-13 printed)", Scan::Ean },
        { "0+code (EAN-13 printed)", Scan::InterleavedNotPrinted },
        { "a book's ISBN ending in the code (EAN-13 printed)", Scan::Isbn },
        { "one digit longer", Scan::OneLonger },
        { "a card", Scan::Card },
    };
    for (const auto &[name, make] : std::as_const(fields))
        for (const auto &s : scans)
            QTest::addRow("%s, %s", qPrintable(name), s.name) << make << s.scan;
}

// The scan typed key by key into the field, then its Enter: the field holds the scanned
// copy's code (padded as the field pads a code), or the scan is refused with a message
// naming it and nothing of it is left.
void TestCopyCodeFields::aScanIsTakenWholeOrRefused()
{
    QFETCH(MakeHolder, make);
    QFETCH(Scan, scan);
    const Library library = libraryOf(scan);
    TestTree tree;
    tree.state().BarcodeLength = quint8(library.length);
    tree.openAsSuperUser();
    tree.state().BarcodeLength = quint8(library.length);
    IniFile(tree.state().settingsFile())
        .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), library.kind);
    IniFile(tree.state().settingsFile())
        .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMCD"), library.labelLength);
    ScriptedInteraction ui;
    Holder h = make(tree);
    QVERIFY(h.field);
    const QString code = QStringLiteral("7").rightJustified(library.length - 1, u'0')
        + QLatin1Char('3'); // 0…073: "0"+code is no other code's padding
    const QString typed = [&] {
        switch (scan) {
        case Scan::Code:
            return code;
        case Scan::Interleaved:
        case Scan::InterleavedNotPrinted:
            return QLatin1Char('0') + code;
        case Scan::Ean:
            return ean13(code);
        case Scan::Isbn:
            return ean13(QStringLiteral("9787") + code);
        case Scan::OneLonger:
            return code + QLatin1Char('3');
        case Scan::Card:
            return kCard;
        }
        return QString();
    }();
    // A field of codes that may hold letters (as a library's own codes may) takes a card's
    // characters as they are: a code no copy has.
    const auto *rule = qobject_cast<const CodeValidator *>(h.field->validator());
    QVERIFY2(rule, "not a code field");
    const bool letters = rule->chars() == CodeChars::Any;
    const bool taken = scan == Scan::Code || scan == Scan::Interleaved || scan == Scan::Ean
        || (scan == Scan::Card && letters);

    // As while the field waits for a code: enabled, shown, focused.
    for (QWidget *w = h.field; w && w != h.widget.get(); w = w->parentWidget())
        w->setEnabled(true);
    h.widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.widget.get()));
    h.field->setFocus();
    QTest::qWait(0); // the field's watchers settle in their order
    h.field->clear();
    QTest::keyClicks(h.field, typed);
    QTest::keyClick(h.field, Qt::Key_Return);

    const QString result = h.taken();
    const QStringList told = ui.texts();
    const bool refused = std::any_of(
        told.cbegin(), told.cend(), [&](const QString &t) { return t.contains(typed); });
    qInfo("TABLE %s | %s -> %s", QTest::currentDataTag(), qPrintable(typed),
        qPrintable(refused ? QStringLiteral("refused: ") + told.join(QLatin1Char('|'))
                           : QStringLiteral("took “%1”").arg(result)));
    if (taken) {
        QVERIFY2(!refused, qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(PadNumber(result, library.length),
            PadNumber(scan == Scan::Card ? kCard : code, library.length));
    } else {
        QVERIFY2(refused,
            qPrintable(
                QStringLiteral("took “%1”, told: %2").arg(result, told.join(QLatin1Char('|')))));
        QVERIFY2(result.isEmpty(), qPrintable(result));
    }
}

// The kind of label the library prints holds from the next scan on after any change of the
// settings file, whatever else the file holds and however little the change is; a code
// of the library's length needs no kind at all.
void TestCopyCodeFields::labelKindFollowsTheSettingsFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tsgcshcs.ini"));
    // Codes of 7 digits, whose Interleaved 2 of 5 labels carry a leading "0".
    const CopyCodeRule rule { 7, file };
    const QString interleaved = QStringLiteral("01234567");
    const QString code = QStringLiteral("1234567");
    auto kind = [&](int k) {
        IniFile(file).writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), k);
    };
    // No file: labels as installed, of 8-digit codes, which are drawn as they are.
    QCOMPARE(libraryLabelForm(file), LabelForm::AsItself);
    QVERIFY(!readCopyCode(rule, interleaved).ok());
    IniFile(file).writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMCD"), 7);
    QCOMPARE(libraryLabelForm(file), LabelForm::Interleaved);
    QCOMPARE(readCopyCode(rule, interleaved).code, code);
    // One digit for another, the file's length unchanged, at once after the last read.
    for (int round = 0; round < 3; ++round) {
        kind(9);
        QCOMPARE(libraryLabelForm(file), LabelForm::Ean);
        QVERIFY(!readCopyCode(rule, interleaved).ok());
        kind(1);
        QCOMPARE(libraryLabelForm(file), LabelForm::Interleaved);
        QCOMPARE(readCopyCode(rule, interleaved).code, code);
    }
    // Other windows' layouts written in between change nothing of it.
    IniFile(file).writeString(
        QStringLiteral("Formtsgtest"), QStringLiteral("LLNAME"), QStringLiteral("SSH;80^"));
    QCOMPARE(libraryLabelForm(file), LabelForm::Interleaved);
    // The file gone: the kind as installed again.
    QVERIFY(QFile::remove(file));
    QCOMPARE(libraryLabelForm(file), LabelForm::AsItself);
    // A code no longer than the library's is taken as it is, the kind never asked for.
    int asked = 0;
    const auto form = [&] {
        ++asked;
        return LabelForm::Interleaved;
    };
    QCOMPARE(readCode(QStringLiteral("123456"), 7, CodeChars::Any, {}, form).code,
        QStringLiteral("123456"));
    QCOMPARE(readCode(code, 7, CodeChars::Any, {}, form).code, code);
    QCOMPARE(asked, 0);
    QCOMPARE(readCode(interleaved, 7, CodeChars::Any, {}, form).code, code);
    QCOMPARE(asked, 1);
}

// A window watches its fields' Enter to move on; a copy's code field reads its scan on that
// Enter first, whenever the window began to watch it: before the field was set up, in the
// same turn, or once the event loop had turned (a field made when a page is first shown). A
// label becomes its code and the focus moves on; a scan that is no code is refused there,
// told, and the focus stays for the next scan.
void TestCopyCodeFields::enterIsTheFieldsBeforeTheWindows_data()
{
    QTest::addColumn<int>("when"); // 0 before the set-up, 1 right after it, 2 a turn later
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("taken"); // empty: refused
    const QString label = QStringLiteral("01234567"); // an Interleaved 2 of 5 label
    const QString longer = QStringLiteral("12345678"); // no label of any 7-digit code
    const char *const whens[] = { "watched before", "watched right after", "watched a turn later" };
    for (int when = 0; when < 3; ++when) {
        QTest::addRow("%s, a label", whens[when]) << when << label << QStringLiteral("1234567");
        QTest::addRow("%s, no code", whens[when]) << when << longer << QString();
    }
}

void TestCopyCodeFields::enterIsTheFieldsBeforeTheWindows()
{
    QFETCH(int, when);
    QFETCH(QString, scan);
    QFETCH(QString, taken);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tsgcshcs.ini"));
    IniFile(file).writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), 1);
    IniFile(file).writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMCD"), 7);
    ScriptedInteraction ui;
    QWidget window;
    auto *layout = new QFormLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *next = new QLineEdit(&window);
    layout->addRow(QStringLiteral("条码号"), field);
    layout->addRow(QStringLiteral("书名"), next);
    EnterMovesFocus moves(&window);
    if (when == 0)
        moves.watch(field);
    setUpCopyCodeField(field, CopyCodeRule { 7, file });
    if (when == 1)
        moves.watch(field);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::qWait(0);
    if (when == 2)
        moves.watch(field);
    field->setFocus();
    QTest::keyClicks(field, scan);
    QTest::keyClick(field, Qt::Key_Return);
    if (taken.isEmpty()) {
        QCOMPARE(ui.texts().size(), 1);
        QVERIFY2(ui.texts().constFirst().contains(scan), qPrintable(ui.texts().constFirst()));
        QCOMPARE(field->text(), QString());
        QCOMPARE(QApplication::focusWidget(), field);
    } else {
        QCOMPARE(ui.texts(), QStringList());
        QCOMPARE(field->text(), taken);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

QTEST_MAIN(TestCopyCodeFields)
#include "tst_copy_code_fields.moc"
