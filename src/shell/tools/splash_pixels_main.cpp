// Turns the start-up picture into the raw pixel rows the program draws: 32-bit
// 0xffRRGGBB words in this machine's byte order, row after row, and nothing else. The
// program then holds the picture ready to draw and decodes nothing while it starts.
//
//     lectora-splash-pixels PICTURE.png WIDTH HEIGHT OUTPUT
//
// A picture of any other size is refused, so the window never draws a picture that does
// not fit it.
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PICTURE.png WIDTH HEIGHT OUTPUT\n", argv[0]);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QImage picture(input);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read the picture\n", argv[1]);
        return 1;
    }
    const QSize wanted(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt());
    if (picture.size() != wanted) {
        std::fprintf(stderr, "%s: the picture is %dx%d, the window %dx%d\n", argv[1],
            picture.width(), picture.height(), wanted.width(), wanted.height());
        return 1;
    }
    const QImage rows = picture.convertToFormat(QImage::Format_RGB32);
    QFile out(QString::fromLocal8Bit(argv[4]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: %s\n", argv[4], qPrintable(out.errorString()));
        return 1;
    }
    const qsizetype rowBytes = qsizetype(rows.width()) * 4;
    for (int y = 0; y < rows.height(); ++y) {
        if (out.write(reinterpret_cast<const char *>(rows.constScanLine(y)), rowBytes)
            != rowBytes) {
            std::fprintf(stderr, "%s: %s\n", argv[4], qPrintable(out.errorString()));
            return 1;
        }
    }
    return out.flush() ? 0 : 1;
}
