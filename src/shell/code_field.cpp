#include "shell/code_field.h"

#include "platform/interaction.h"
#include "shell/app_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace lectora {

namespace {

// The full-width forms of the printable ASCII characters, U+FF01 to U+FF5E, lie 0xFEE0
// above them; U+3000 is the full-width space.
QChar asciiFormOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)
        return QChar(char16_t(u - 0xFEE0));
    if (u == 0x3000)
        return QLatin1Char(' ');
    return c;
}

constexpr int kNoLimit = 32767; // the line edit's default

bool codeTakes(CodeChars chars, QChar c)
{
    switch (chars) {
    case CodeChars::Any:
        return true;
    case CodeChars::Digits:
        return c >= u'0' && c <= u'9';
    case CodeChars::DigitsAndDash:
        return (c >= u'0' && c <= u'9') || c == u'-';
    }
    return false;
}

} // namespace

QString normalisedCode(const QString &text)
{
    QString mapped = text;
    for (QChar &c : mapped)
        c = asciiFormOf(c);
    return mapped.trimmed();
}

CodeValidator::CodeValidator(
    int maxLength, CodeChars chars, QObject *parent, std::function<LabelForm()> labels)
    : QValidator(parent)
    , m_maxLength(maxLength)
    , m_chars(chars)
    , m_labels(std::move(labels))
{ }

QValidator::State CodeValidator::validate(QString &input, int &pos) const
{
    QString mapped = input;
    for (QChar &c : mapped)
        c = asciiFormOf(c);
    qsizetype first = 0;
    while (first < mapped.size() && mapped.at(first).isSpace())
        ++first;
    qsizetype end = mapped.size();
    while (end > first && mapped.at(end - 1).isSpace())
        --end;
    const QString code = mapped.mid(first, end - first);
    for (const QChar c : code)
        if (!codeTakes(m_chars, c))
            return Invalid;
    pos = int(qBound(qsizetype(0), pos - first, code.size()));
    input = code;
    return m_maxLength > 0 && code.size() > m_maxLength ? Intermediate : Acceptable;
}

void CodeValidator::fixup(QString &input) const
{
    input = normalisedCode(input);
    if (m_maxLength > 0 && input.size() > m_maxLength && m_labels) {
        const QString code = codeOfPrintedForm(input, m_maxLength, m_labels());
        if (!code.isEmpty())
            input = code;
    }
}

CodeReading readCode(
    const QString &text, int length, CodeChars chars, const QString &what, LabelForm form)
{
    return readCode(text, length, chars, what, [form] { return form; });
}

CodeReading readCode(const QString &text, int length, CodeChars chars, const QString &what,
    const std::function<LabelForm()> &form)
{
    CodeReading reading;
    const QString typed = normalisedCode(text);
    const bool taken = std::all_of(
        typed.cbegin(), typed.cend(), [chars](QChar c) { return codeTakes(chars, c); });
    if (taken && (length <= 0 || typed.size() <= length)) {
        reading.code = typed;
        return reading;
    }
    if (taken)
        reading.code = codeOfPrintedForm(typed, length, form());
    if (reading.code.isEmpty())
        reading.refusal = QStringLiteral("“%1”不是%2（%2至多%3位），未予处理。")
                              .arg(typed, what, QString::number(length));
    return reading;
}

CopyCodeRule copyCodeRule(const AppState &state)
{
    return { state.BarcodeLength, state.settingsFile() };
}

CodeReading readCopyCode(const CopyCodeRule &rule, const QString &text)
{
    return readCode(text, rule.length, CodeChars::Any, QStringLiteral("图书条码号"),
        [&rule] { return libraryLabelForm(rule.settingsFile); });
}

CodeReading readCopyCode(const AppState &state, const QString &text)
{
    return readCopyCode(copyCodeRule(state), text);
}

namespace {

const char *const kCopyCodeEnterName = "lectoraCopyCodeEnter";

// The Enter of a copy's code field: a label becomes its code before the field sees the
// Enter; a longer text that is none is refused whole, so that the field never goes on
// with a part of a scan, nor keeps it without a word.
class CopyCodeEnter : public QObject
{
public:
    CopyCodeEnter(QLineEdit *edit, CopyCodeRule rule)
        : QObject(edit)
        , m_edit(edit)
        , m_rule(std::move(rule))
    {
        setObjectName(QLatin1String(kCopyCodeEnterName));
        watchCopyCodeKeys();
    }

    // What the field holds, read whole; refused, the field is emptied and the refusal told.
    bool take()
    {
        const QString scan = std::exchange(m_scan, {});
        const bool refusedCharacter = std::exchange(m_refusedCharacter, false);
        const QString text = normalisedCode(m_edit->text());
        // A range "first-last" is the window's to read.
        if (!refusedCharacter && (text.size() <= m_rule.length || text.contains(u'-')))
            return true;
        const CodeReading reading = readCopyCode(m_rule, refusedCharacter ? scan : text);
        if (reading.ok() && !refusedCharacter) {
            m_edit->setText(reading.code);
            return true;
        }
        m_edit->clear();
        showMessage(m_edit,
            reading.ok() ? QStringLiteral("“%1”不是图书条码号，未予处理。").arg(scan)
                         : reading.refusal,
            MessageIcon::Information);
        m_edit->setFocus(Qt::OtherFocusReason);
        return false;
    }

    // The field holds what is left of a scan of which it refused a character.
    bool holdsRefusedScan() const { return m_refusedCharacter; }

    // A key pressed in the field, seen before the field and every filter on it; true when
    // it is taken here.
    bool keyPressed(QKeyEvent *keyEvent)
    {
        const int key = keyEvent->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            noteKey(keyEvent);
            return false;
        }
        return !take();
    }

private:
    // The keys of every copy's code field are seen by one filter on the application: its
    // filters run before a control's own, so the Enter is read here before any filter the
    // window that holds the field installs on it (one that moves the focus on), whatever
    // the order they were installed in.
    static void watchCopyCodeKeys();

    // The characters of the scan coming in, those the field refuses among them (a card's
    // letters): the field would show the rest, the digits of another code.
    void noteKey(QKeyEvent *event)
    {
        const QString typed = event->text();
        if (typed.isEmpty() || !typed.at(0).isPrint()) {
            // A key of the operator's own (Backspace, an arrow): what is left is his.
            if (event->key() != Qt::Key_Shift)
                m_refusedCharacter = false;
            return;
        }
        // A new scan starts in an empty field (one its first refused characters left empty)
        // or over a selected text.
        if ((m_edit->text().isEmpty() && !m_refusedCharacter) || m_edit->hasSelectedText()) {
            m_scan.clear();
            m_refusedCharacter = false;
        }
        m_scan += typed;
        QString next = m_edit->text();
        next.insert(m_edit->cursorPosition(), typed);
        int pos = m_edit->cursorPosition() + int(typed.size());
        if (m_edit->validator() && m_edit->validator()->validate(next, pos) == QValidator::Invalid)
            m_refusedCharacter = true;
    }
    QLineEdit *m_edit;
    CopyCodeRule m_rule;
    QString m_scan;
    bool m_refusedCharacter = false;
};

CopyCodeEnter *copyCodeEnterOf(const QLineEdit *edit)
{
    return static_cast<CopyCodeEnter *>(
        edit->findChild<QObject *>(QLatin1String(kCopyCodeEnterName), Qt::FindDirectChildrenOnly));
}

class CopyCodeKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *edit = qobject_cast<const QLineEdit *>(watched);
        CopyCodeEnter *enter = edit ? copyCodeEnterOf(edit) : nullptr;
        return enter && enter->keyPressed(static_cast<QKeyEvent *>(event));
    }
};

void CopyCodeEnter::watchCopyCodeKeys()
{
    static QPointer<CopyCodeKeys> keys;
    if (!keys)
        qApp->installEventFilter(keys = new CopyCodeKeys(qApp));
}

} // namespace

bool takeCopyCodeField(QLineEdit *edit)
{
    CopyCodeEnter *enter = copyCodeEnterOf(edit);
    Q_ASSERT(enter);
    return enter->take();
}

bool holdsRefusedScan(const QLineEdit *edit)
{
    const CopyCodeEnter *enter = copyCodeEnterOf(edit);
    return enter && enter->holdsRefusedScan();
}

void setUpCopyCodeField(QLineEdit *edit, const CopyCodeRule &rule, CodeChars chars)
{
    edit->setMaxLength(kNoLimit);
    const QString settings = rule.settingsFile;
    edit->setValidator(new CodeValidator(
        rule.length, chars, edit, [settings] { return libraryLabelForm(settings); }));
    new CopyCodeEnter(edit, rule);
}

void setUpCodeField(QLineEdit *edit, int maxLength, CodeChars chars)
{
    // The validator holds the length: the line edit's own would cut a pasted text
    // before its spaces are dropped.
    if (maxLength <= 0 && edit->maxLength() < kNoLimit)
        maxLength = edit->maxLength();
    edit->setMaxLength(kNoLimit);
    edit->setValidator(new CodeValidator(maxLength, chars, edit));
}

} // namespace lectora
