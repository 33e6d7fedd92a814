#pragma once

#include <QValidator>

namespace lectora {

// Limits a line edit to a number of GBK bytes, the unit of the dictionary's lengths.
class GbkLengthValidator : public QValidator
{
    Q_OBJECT
public:
    GbkLengthValidator(int maxBytes, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    int m_maxBytes;
};

} // namespace lectora
