// What a date field shows is what a save reads, and the screen changes only by what the
// operator typed. The rule of a date being typed is one model (DateTyping), which the
// masked date line and the date picker both show; it is checked here over generated keys:
// - the model alone, from every cursor and selection, for every way of writing a date,
//   and over many thousands of random key sequences;
// - each widget offscreen over random sequences of the same keys, real clicks and
//   double clicks included, each followed by a commit (the field left for another, a save
//   by its mnemonic Alt+Y): the widget shows the model after every key, beeps exactly
//   when the model refuses a key, the commit never changes the text shown, and what it
//   takes is the date shown or a refusal.
#include "platform/operator_error.h"
#include "shell/date_mask.h"
#include "shell/date_picker.h"
#include "shell/date_typing.h"
#include "shell/typed_values.h"
#include "test_tree.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include <optional>
#include <random>

using namespace lectora;
using namespace lectora::test;

namespace {

// Fixed seeds: a failure is the same failure on every run.
constexpr unsigned kSeed = 97;
constexpr int kModelSequences = 40000;
constexpr int kWidgetSequences = 3000; // for each widget and each commit

// The date the ten places of a field show, read as an operator reads them: a year of four
// digits, a month and a day of one or two digits among blanks. Nothing: they show no date;
// an empty variant: they show nothing at all.
std::optional<std::optional<QDate>> dateShown(const QString &places)
{
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4})-( ?\\d{1,2} ?)-( ?\\d{1,2} ?)$"));
    if (places == DateTyping::blankDate())
        return std::optional<QDate>();
    const QRegularExpressionMatch m = shape.match(places);
    if (!m.hasMatch() || m.captured(2).size() != 2 || m.captured(3).size() != 2)
        return std::nullopt;
    const QDate date(
        m.captured(1).toInt(), m.captured(2).trimmed().toInt(), m.captured(3).trimmed().toInt());
    if (!date.isValid())
        return std::nullopt;
    return std::optional<QDate>(date);
}

// One way of writing `date`, as the operator types it.
QString written(const QDate &date, int form)
{
    const QString y = QString::number(date.year());
    const QString m2 = QString::number(date.month()).rightJustified(2, QLatin1Char('0'));
    const QString d2 = QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
    const QString m1 = QString::number(date.month());
    const QString d1 = QString::number(date.day());
    switch (form % 6) {
    case 0:
        return y + m2 + d2;
    case 1:
        return y + QLatin1Char('-') + m2 + QLatin1Char('-') + d2;
    case 2:
        return y + QLatin1Char('-') + m1 + QLatin1Char('-') + d1;
    case 3:
        return y + QLatin1Char('/') + m2 + QLatin1Char('/') + d2;
    case 4:
        return y + QLatin1Char('.') + m1 + QLatin1Char('.') + d1;
    default:
        return y + QLatin1Char('-') + m2 + QLatin1Char('-') + d1;
    }
}

QDate randomDate(std::mt19937 &random)
{
    const QDate first(1950, 1, 1);
    return first.addDays(std::uniform_int_distribution<int>(0, 60000)(random));
}

// The keys of a sequence.
enum class Op {
    Digit,
    Separator,
    Backspace,
    Delete,
    Home,
    End,
    Left,
    Right,
    Place, // a click at a place
    DoubleClick,
    SelectAll,
    SecondDate, // a whole date typed, in one of its forms
    Count
};

struct Step
{
    Op op;
    QChar ch; // the digit or separator
    int place = 0;
    QDate date;
    int form = 0;
};

Step randomStep(std::mt19937 &random)
{
    static const QString separators = QStringLiteral("-/.");
    Step step;
    // Digits and separators come most often: they are what the rule is about.
    const int pick = std::uniform_int_distribution<int>(0, 19)(random);
    step.op = pick < 7 ? Op::Digit
        : pick < 9     ? Op::Separator
                       : Op(std::uniform_int_distribution<int>(2, int(Op::Count) - 1)(random));
    step.ch = step.op == Op::Digit
        ? QChar(u'0' + std::uniform_int_distribution<int>(0, 9)(random))
        : separators.at(std::uniform_int_distribution<int>(0, 2)(random));
    step.place = std::uniform_int_distribution<int>(0, DateTyping::kLength)(random);
    step.date = randomDate(random);
    step.form = std::uniform_int_distribution<int>(0, 5)(random);
    return step;
}

QString startText(std::mt19937 &random)
{
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0:
        return DateTyping::blankDate();
    case 1: { // a date half typed
        DateTyping typing;
        for (const QChar ch :
            written(randomDate(random), 2).left(std::uniform_int_distribution<int>(1, 7)(random)))
            typing.type(ch);
        return typing.text();
    }
    default:
        return randomDate(random).toString(QStringLiteral("yyyy-MM-dd"));
    }
}

// Compares the model's text before and after a key it took in a fresh run: one place at
// most changed, the one the digit went to.
bool onlyPlaceChanged(const QString &before, const QString &after, int place, QChar digit)
{
    for (int i = 0; i < DateTyping::kLength; ++i)
        if (before.at(i) != after.at(i) && i != place)
            return false;
    return after.at(place) == digit;
}

int placeFor(int cursor)
{
    return (cursor == 4 || cursor == 7) ? cursor + 1 : cursor;
}

// A window with one date field, another field to leave it for, and a save by Alt+Y that
// commits what the date field shows, as the program's windows do.
class Harness : public QWidget
{
public:
    explicit Harness(bool picker, QChar blank)
        : m_blank(blank)
    {
        auto *row = new QHBoxLayout(this);
        if (picker) {
            m_picker = new DatePicker(this);
            m_picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            m_picker->setCalendarPopup(true);
            row->addWidget(m_picker);
        } else {
            m_line = new QLineEdit(this);
            useDateMask(m_line, blank);
            row->addWidget(m_line);
        }
        other = new QLineEdit(this);
        row->addWidget(other);
        // A save by its key, the focus left in the date field (a button's mnemonic does
        // the same a tenth of a second later; the windows' own are walked under X).
        auto *saveKey = new QAction(this);
        saveKey->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Y));
        addAction(saveKey);
        connect(saveKey, &QAction::triggered, this, [this] {
            ++saves;
            committed = commit();
        });
    }

    QWidget *field() const { return m_picker ? static_cast<QWidget *>(m_picker) : m_line; }
    QLineEdit *line() const { return m_picker ? m_picker->findChild<QLineEdit *>() : m_line; }

    // The ten places shown, blanks as the model's.
    QString places() const
    {
        QString shown = line()->displayText().left(DateTyping::kLength);
        shown.replace(m_picker ? QLatin1Char('_') : m_blank, DateTyping::kBlank);
        if (shown.size() == DateTyping::kLength)
            shown[4] = shown[7] = QLatin1Char('-');
        return shown;
    }

    void setStart(const QString &text)
    {
        if (m_picker) {
            const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            m_picker->setDate(date.isValid() ? date : QDate(2026, 12, 17));
        } else if (!text.contains(DateTyping::kBlank)) {
            m_line->setText(text);
        } else {
            // A half-typed date as the mask reads it: with its own blank only.
            QString shown = text;
            m_line->setText(m_blank == QLatin1Char('_')
                    ? shown.replace(DateTyping::kBlank, QLatin1Char('_'))
                    : QString());
        }
    }

    // What a save takes: a date, NULL (an empty line), or a refusal (nothing).
    std::optional<std::optional<QDate>> commit() const
    {
        if (m_picker) {
            try {
                return std::optional<QDate>(committedDate(m_picker));
            } catch (const OperatorError &) {
                return std::nullopt;
            }
        }
        const std::optional<QVariant> stored = storedDate(m_line->text());
        if (!stored)
            return std::nullopt;
        if (stored->isNull())
            return std::optional<QDate>();
        return std::optional<QDate>(
            QDate::fromString(stored->toString(), QStringLiteral("yyyy-MM-dd")));
    }

    // A pixel of the line at which a click puts the cursor at `place`, if any.
    std::optional<QPoint> pointAt(int place) const
    {
        QLineEdit *l = line();
        for (int x = 0; x < l->width(); ++x) {
            const QPoint p(x, l->height() / 2);
            if (l->cursorPositionAt(p) == place)
                return p;
        }
        return std::nullopt;
    }

    QLineEdit *other = nullptr;
    int saves = 0;
    std::optional<std::optional<QDate>> committed;

private:
    QChar m_blank;
    DatePicker *m_picker = nullptr;
    QLineEdit *m_line = nullptr;
};

} // namespace

class TestDateTypingRule : public QObject
{
    Q_OBJECT

private slots:
    // From every cursor and every selection of a shown date, a half-typed one and a blank
    // field, each way of writing a date, typed, is that date.
    void wholeDateFromAnywhere()
    {
        const QList<QDate> dates { QDate(2027, 1, 5), QDate(2027, 10, 1), QDate(2027, 1, 15),
            QDate(2028, 7, 9), QDate(2026, 11, 30), QDate(2027, 12, 31) };
        const QStringList bases { QStringLiteral("2026-12-17"), QStringLiteral("2027-03-15"),
            DateTyping::blankDate(), QStringLiteral("2026-1 -  ") };
        int runs = 0;
        for (const QString &base : bases)
            for (int cursor = 0; cursor <= DateTyping::kLength; ++cursor)
                for (int anchor = 0; anchor <= DateTyping::kLength; ++anchor)
                    for (const QDate &date : dates)
                        for (int form = 0; form < 6; ++form) {
                            DateTyping typing(base, cursor, anchor);
                            const QString keys = written(date, form);
                            for (const QChar ch : keys)
                                QVERIFY(typing.type(ch));
                            const auto shown = dateShown(typing.text());
                            QVERIFY2(shown && *shown == date,
                                qPrintable(
                                    QStringLiteral("%1 typed over \"%2\" at %3-%4 shows \"%5\"")
                                        .arg(keys, base)
                                        .arg(anchor)
                                        .arg(cursor)
                                        .arg(typing.text())));
                            ++runs;
                        }
        qInfo("whole dates typed from every place: %d", runs);
    }

    // The rows of the faults seen: what each sequence shows and what a save then takes.
    void keysShowWhatIsMeant_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("taken"); // empty: refused
        QTest::newRow("Home, 2027-1-2") << "2026-12-24" << 0 << "2027-1-2"
                                        << "2027-1 -2 "
                                        << "2027-01-02";
        QTest::newRow("Home, 2025-3-1") << "2025-03-11" << 0 << "2025-3-1"
                                        << "2025-3 -1 "
                                        << "2025-03-01";
        QTest::newRow("Home, 2025-3-7") << "2025-03-11" << 0 << "2025-3-7"
                                        << "2025-3 -7 "
                                        << "2025-03-07";
        QTest::newRow("Home, 2027-10-1") << "2026-12-24" << 0 << "2027-10-1"
                                         << "2027-10-1 "
                                         << "2027-10-01";
        QTest::newRow("Home, 20270105") << "2026-12-24" << 0 << "20270105"
                                        << "2027-01-05"
                                        << "2027-01-05";
        QTest::newRow("before the 1 of 17, 2") << "2026-12-17" << 8 << "2"
                                               << "2026-12-27"
                                               << "2026-12-27";
        QTest::newRow("end, 27-1-5") << "2026-12-17" << 10 << "27-1-5"
                                     << "27  -1 -5 "
                                     << "";
        QTest::newRow("Home, 27-1-5") << "2026-12-17" << 0 << "27-1-5"
                                      << "27  -1 -5 "
                                      << "";
        QTest::newRow("end, 2027-02-30") << "2026-12-17" << 10 << "2027-02-30"
                                         << "2027-02-30"
                                         << "";
        QTest::newRow("end, 2027-13-01") << "2026-12-17" << 10 << "2027-13-01"
                                         << "2027-13-01"
                                         << "";
        QTest::newRow("end, 2027-04-31") << "2026-12-17" << 10 << "2027-04-31"
                                         << "2027-04-31"
                                         << "";
        QTest::newRow("end, 2026-11-30") << "2027-03-15" << 10 << "2026-11-30"
                                         << "2026-11-30"
                                         << "2026-11-30";
        QTest::newRow("a date after a date") << "2027-03-15" << 10 << "2027-01-052026-11-30"
                                             << "2026-11-30"
                                             << "2026-11-30";
        QTest::newRow("in the year, 20280709") << "2027-02-02" << 2 << "20280709"
                                               << "2028-07-09"
                                               << "2028-07-09";
    }

    void keysShowWhatIsMeant()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, taken);
        DateTyping typing(start, cursor);
        for (const QChar ch : keys)
            typing.type(ch);
        QCOMPARE(typing.text(), shown);
        const std::optional<QVariant> stored = storedDate(typing.typedText());
        QCOMPARE(stored ? stored->toString() : QString(), taken);
    }

    // Random sequences of every key from random states: a refused key changes nothing; a
    // digit typed where the cursor was put overwrites that place only; moving changes no
    // text; a whole date typed is that date, whatever came before it.
    void modelHoldsOverRandomKeys()
    {
        std::mt19937 random(kSeed);
        int sequences = 0;
        for (; sequences < kModelSequences; ++sequences) {
            DateTyping typing(startText(random),
                std::uniform_int_distribution<int>(0, DateTyping::kLength)(random));
            bool freshRun = true;
            // Where a whole date typed must be that date: where the cursor was put, or
            // straight after a whole date that filled the field. (After a day of one
            // digit a digit goes on with that day: "2027-1-1" and "5" is the 15th.)
            bool dateStarts = true;
            const int length = std::uniform_int_distribution<int>(1, 16)(random);
            for (int k = 0; k < length; ++k) {
                const Step step = randomStep(random);
                const QString before = typing.text();
                const int cursor = typing.cursor();
                const bool selected = typing.hasSelection();
                bool took = true;
                switch (step.op) {
                case Op::Digit:
                    took = typing.type(step.ch);
                    if (freshRun && !selected && cursor < DateTyping::kLength)
                        QVERIFY2(onlyPlaceChanged(before, typing.text(), placeFor(cursor), step.ch),
                            qPrintable(before + QLatin1String(" -> ") + typing.text()));
                    break;
                case Op::Separator:
                    took = typing.type(step.ch);
                    break;
                case Op::Backspace:
                    took = typing.press(DateTyping::Key::Backspace);
                    break;
                case Op::Delete:
                    took = typing.press(DateTyping::Key::Delete);
                    break;
                case Op::Home:
                case Op::End:
                case Op::Left:
                case Op::Right:
                    typing.press(step.op == Op::Home ? DateTyping::Key::Home
                            : step.op == Op::End     ? DateTyping::Key::End
                            : step.op == Op::Left    ? DateTyping::Key::Left
                                                     : DateTyping::Key::Right);
                    QCOMPARE(typing.text(), before);
                    break;
                case Op::Place:
                case Op::DoubleClick:
                    typing.place(step.place);
                    break;
                case Op::SelectAll:
                    typing.place(DateTyping::kLength, 0);
                    break;
                case Op::SecondDate: {
                    for (const QChar ch : written(step.date, step.form))
                        QVERIFY(typing.type(ch) || !dateStarts);
                    const auto shown = dateShown(typing.text());
                    if (dateStarts)
                        QVERIFY2(shown && *shown == step.date,
                            qPrintable(before + QLatin1String(" -> ") + typing.text()));
                    break;
                }
                default:
                    break;
                }
                if (!took) {
                    QCOMPARE(typing.text(), before);
                    QCOMPARE(typing.cursor(), cursor);
                }
                freshRun
                    = step.op != Op::Digit && step.op != Op::Separator && step.op != Op::SecondDate;
                dateStarts = freshRun
                    || (step.op == Op::SecondDate && typing.cursor() == DateTyping::kLength);
                // A commit reads the text shown, and reads it as the operator does.
                const std::optional<QVariant> stored = storedDate(typing.typedText());
                const auto shown = dateShown(typing.text());
                QCOMPARE(bool(stored), bool(shown));
                if (stored && !stored->isNull())
                    QCOMPARE(stored->toString(), shown->value().toString(Qt::ISODate));
            }
        }
        qInfo("model: %d random key sequences", sequences);
    }

    void widgetsShowTheModel_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QChar>("blank");
        QTest::addColumn<bool>("byMnemonic");
        for (const bool byMnemonic : { false, true }) {
            const char *commit = byMnemonic ? "saved by Alt+Y" : "left for another field";
            QTest::addRow("masked line, blanks _, %s", commit)
                << false << QChar(u'_') << byMnemonic;
            QTest::addRow("masked line, blanks space, %s", commit)
                << false << QChar(u' ') << byMnemonic;
            QTest::addRow("picker, %s", commit) << true << QChar(u'_') << byMnemonic;
        }
    }

    void widgetsShowTheModel()
    {
        QFETCH(bool, picker);
        QFETCH(QChar, blank);
        QFETCH(bool, byMnemonic);
        ScriptedInteraction ui;
        Harness window(picker, blank);
        window.resize(600, 60);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *field = window.field();
        QLineEdit *line = window.line();
        std::mt19937 random(kSeed + (picker ? 1 : 0) + (blank == u' ' ? 2 : 0) + byMnemonic * 4);
        int sequences = 0;
        for (; sequences < kWidgetSequences; ++sequences) {
            window.setStart(startText(random));
            field->setFocus(Qt::OtherFocusReason);
            QVERIFY(field->hasFocus());
            if (const auto at = window.pointAt(
                    std::uniform_int_distribution<int>(0, DateTyping::kLength)(random)))
                QTest::mouseClick(line, Qt::LeftButton, {}, *at);
            DateTyping model(window.places(), line->cursorPosition(), selectionAnchor(line));
            // What was done, for the message of a failure.
            QString trace = QStringLiteral("\"%1\" at %2-%3:")
                                .arg(window.places())
                                .arg(selectionAnchor(line))
                                .arg(line->cursorPosition());
            bool dateStarts = true;
            const int length = std::uniform_int_distribution<int>(1, 12)(random);
            for (int k = 0; k < length; ++k) {
                const Step step = randomStep(random);
                const int beeps = ui.beeps();
                int refused = 0;
                auto key = [&](Qt::Key code, QChar) { QTest::keyClick(field, code); };
                auto typeChar = [&](QChar ch) {
                    refused += !model.type(ch);
                    QTest::keyClick(field, ch.toLatin1());
                };
                switch (step.op) {
                case Op::Digit:
                case Op::Separator:
                    typeChar(step.ch);
                    break;
                case Op::Backspace:
                    refused += !model.press(DateTyping::Key::Backspace);
                    key(Qt::Key_Backspace, QChar());
                    break;
                case Op::Delete:
                    refused += !model.press(DateTyping::Key::Delete);
                    key(Qt::Key_Delete, QChar());
                    break;
                case Op::Home:
                    model.press(DateTyping::Key::Home);
                    key(Qt::Key_Home, QChar());
                    break;
                case Op::End:
                    model.press(DateTyping::Key::End);
                    key(Qt::Key_End, QChar());
                    break;
                case Op::Left:
                    model.press(DateTyping::Key::Left);
                    key(Qt::Key_Left, QChar());
                    break;
                case Op::Right:
                    model.press(DateTyping::Key::Right);
                    key(Qt::Key_Right, QChar());
                    break;
                case Op::Place:
                case Op::DoubleClick:
                    if (const auto at = window.pointAt(step.place)) {
                        if (step.op == Op::Place)
                            QTest::mouseClick(line, Qt::LeftButton, {}, *at);
                        else
                            QTest::mouseDClick(line, Qt::LeftButton, {}, *at);
                    }
                    model.reset(window.places(), line->cursorPosition(), selectionAnchor(line));
                    break;
                case Op::SelectAll:
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    model.reset(window.places(), line->cursorPosition(), selectionAnchor(line));
                    break;
                case Op::SecondDate:
                    for (const QChar ch : written(step.date, step.form))
                        typeChar(ch);
                    if (dateStarts && (!picker || step.date.year() >= 100))
                        QVERIFY2(window.commit() == std::optional<std::optional<QDate>>(step.date),
                            qPrintable(trace + QLatin1String(" then ")
                                + written(step.date, step.form) + QLatin1String(" -> ")
                                + window.places()));
                    break;
                default:
                    break;
                }
                trace += QStringLiteral(" [op %1 '%2' %3 -> \"%4\" %5-%6]")
                             .arg(int(step.op))
                             .arg(step.op == Op::SecondDate ? written(step.date, step.form)
                                                            : QString(step.ch))
                             .arg(step.place)
                             .arg(window.places())
                             .arg(selectionAnchor(line))
                             .arg(line->cursorPosition());
                // The field shows the model, and beeps as often as the model refused.
                QVERIFY2(window.places() == model.text(),
                    qPrintable(trace + QLatin1String(" model: ") + model.text()));
                QVERIFY2(ui.beeps() - beeps == refused, qPrintable(trace));
                dateStarts = (step.op != Op::Digit && step.op != Op::Separator
                                 && step.op != Op::SecondDate)
                    || (step.op == Op::SecondDate && model.cursor() == DateTyping::kLength);
            }
            // The commit: it changes nothing shown, and takes the date shown or refuses.
            const QString before = window.places();
            auto expected = dateShown(before);
            // A picker always holds a date of its range: a blank one is none.
            if (picker && expected && (!*expected || (*expected)->year() < 100))
                expected.reset();
            if (byMnemonic) {
                const int saves = window.saves;
                QTest::keyClick(field, Qt::Key_Y, Qt::AltModifier);
                QCOMPARE(window.saves, saves + 1);
                QVERIFY2(window.committed == expected, qPrintable(trace));
            } else {
                // Tab (which a picker may keep, going on to its next part) or a click on
                // the next field.
                if (std::bernoulli_distribution(0.5)(random))
                    QTest::keyClick(field, Qt::Key_Tab);
                QTest::mouseClick(window.other, Qt::LeftButton);
                QVERIFY(!field->hasFocus());
                QVERIFY2(window.commit() == expected, qPrintable(trace));
            }
            QCOMPARE(window.places(), before);
        }
        qInfo("%s: %d random key sequences, each committed", QTest::currentDataTag(), sequences);
    }
};

QTEST_MAIN(TestDateTypingRule)
#include "tst_date_typing.moc"
