#include "platform/text_lines.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

using namespace lectora;

namespace {

// The lines of `bytes` as a reader of outside files must give them: CR LF, LF and a CR
// alone each end a line, and a last line without an end is a line too.
QList<QByteArray> expectedLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    QByteArray current;
    bool open = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes.at(i);
        if (ch == '\r' || ch == '\n') {
            lines << current;
            current.clear();
            open = false;
            if (ch == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
            continue;
        }
        current += ch;
        open = true;
    }
    if (open)
        lines << current;
    return lines;
}

QList<QByteArray> readLines(const QByteArray &bytes, qsizetype chunk)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(buffer, chunk);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.next(line))
        lines << line;
    return lines;
}

} // namespace

class TestTextLines : public QObject
{
    Q_OBJECT
private slots:
    // Every text of up to six bytes of "a", CR and LF, and thousands of longer random
    // ones (a fixed seed), each read in chunks of every size from one byte up, so that
    // every line end falls on every chunk boundary: the reader gives the lines above.
    void linesOfEveryShortTextAtEveryChunkBoundary()
    {
        const QByteArray alphabet("a\r\n");
        QList<QByteArray> texts { QByteArray() };
        for (int length = 1; length <= 6; ++length) {
            const qsizetype from = texts.size();
            for (qsizetype i = 0; i < from; ++i)
                if (texts.at(i).size() == length - 1)
                    for (const char ch : alphabet)
                        texts << texts.at(i) + ch;
        }
        QRandomGenerator random(99);
        for (int n = 0; n < 2000; ++n) {
            QByteArray text;
            for (int k = int(random.bounded(40)); k > 0; --k)
                text += random.bounded(3) ? QByteArray("bc") : alphabet.mid(random.bounded(3), 1);
            texts << text;
        }
        for (const QByteArray &text : std::as_const(texts))
            for (const qsizetype chunk : { 1, 2, 3, 5, 8, 1 << 20 })
                QVERIFY2(readLines(text, chunk) == expectedLines(text),
                    qPrintable(QStringLiteral("%1 in chunks of %2")
                                   .arg(QString::fromLatin1(text.toPercentEncoding()))
                                   .arg(chunk)));
    }

    // A line handed out and kept keeps its bytes while the reader goes on.
    void aKeptLineKeepsItsBytes()
    {
        QBuffer buffer;
        buffer.setData("first\r\nsecond\r\n");
        buffer.open(QIODevice::ReadOnly);
        TextLineReader reader(buffer, 4);
        QByteArray line;
        QVERIFY(reader.next(line));
        const QByteArray kept = line;
        QVERIFY(reader.next(line));
        QCOMPARE(kept, QByteArray("first"));
        QCOMPARE(line, QByteArray("second"));
        QVERIFY(!reader.next(line));
    }
};

QTEST_GUILESS_MAIN(TestTextLines)
#include "tst_text_lines.moc"
