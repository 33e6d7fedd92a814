#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lectora {

// "请输入...": the library's card codes, shown masked, written to the codes file on "确定".
class IcCardKeyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IcCardKeyDialog(const QString &pubDir, QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // "出厂密码"
    QLineEdit *MaskEdit1 = nullptr; // "发行代码"
    QLineEdit *MaskEdit2 = nullptr; // "密钥"
    QPushButton *Button1 = nullptr; // "取消"
    QPushButton *Button2 = nullptr; // "确定"

    void save(); // "确定"

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_pubDir;
};

} // namespace lectora
