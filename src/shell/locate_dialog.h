#pragma once

#include <QDialog>
#include <QString>

class QAbstractItemModel;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lectora {

// What the caller hands the locate dialog.
struct LocateRequest
{
    QString LocateField; // field of the caller's selected grid column
    QString columnTitle; // its title, shown after "选择项: "
    int valueMaxLength = 0; // size of a text field; 0 leaves the value edit unlimited
    bool barcodeEnabled = true; // off where barcodes make no sense
    int BarcodeLength = 15;
    QString settingsFile; // the library's, for the kind of label it prints
};

enum class LocateMatch { Exact, Prefix };

// What the operator asked for. A barcode is padded already; the caller looks it up
// (and falls back to `value` in its own field when the barcode is no copy's).
struct LocateChoice
{
    enum class Kind { None, Barcode, Value };
    Kind kind = Kind::None;
    QString value;
    LocateMatch match = LocateMatch::Exact;
};

// The first row, in the model's order, whose `column` matches `value`: exact and
// case-blind, or (Prefix) beginning with `value`, case-sensitive. -1 when none does.
int findLocateRow(
    const QAbstractItemModel &model, int column, const QString &value, LocateMatch match);

// "编目定位查找": a copy's barcode or a value of one column to move to.
class LocateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LocateDialog(const LocateRequest &request, QWidget *parent = nullptr);

    QLineEdit *EditTxm = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLineEdit *EditColumns = nullptr;
    QGroupBox *RadioGroupmode = nullptr;
    QRadioButton *exactButton = nullptr;
    QRadioButton *prefixButton = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // Leaving the barcode edit: pad it and empty the value edit.
    void EditTxmExit();
    // Leaving the value edit: empty the barcode edit.
    void EditColumnsExit();
    // The choice as the edits hold it now.
    LocateChoice choice() const;

private:
    int m_barcodeLength;
};

// Shows the dialog modally; a cancelled dialog gives Kind::None.
LocateChoice runLocateDialog(const LocateRequest &request, QWidget *parent = nullptr);

} // namespace lectora
