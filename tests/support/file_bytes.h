#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

namespace lectora::test {

// The bytes of a file as they are on the disk; empty when it cannot be read.
inline QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes `bytes` the whole of the file, as a fixture is laid down; a file that cannot be
// written fails the test.
inline void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace lectora::test
