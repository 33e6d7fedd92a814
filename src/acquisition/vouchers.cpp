/*
 * Builds, checks and stores the purchase vouchers of table TSG_TSJF for both books and
 * periodicals. newVoucher fills only the key, the kind code and the entry date. checkVoucher
 * refuses the first failing field in a fixed order and names it. saveVoucher turns each field of
 * voucherFields into its stored form and writes the row by SJH inside one transaction.
 */
#include "acquisition/vouchers.h"

#include "acquisition/row_writer.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

namespace lectora {

QString voucherKindCode(VoucherKind kind)
{
    // Books give "0"; every other kind gives "1".
    return kind == VoucherKind::Books ? QStringLiteral("0") : QStringLiteral("1");
}

const QStringList &voucherFields()
{
    // saveVoucher builds its values in this order, and writeRowByKey pairs them with these names
    // by position, so the two lists must stay in step.
    static const QStringList fields { "SJH", "SJLB", "ZKDJNO", "JZDATE", "FPNO", "PJRQ", "ZPH",
        "LYSOURCE", "FBS", "QKCS", "CGJE", "FKFS", "JZMEMO" };
    return fields;
}

AcquisitionRecord newVoucher(const AppState &state, VoucherKind kind)
{
    AcquisitionRecord voucher;
    voucher.insert("SJH", NewRecordKey());
    voucher.insert("SJLB", voucherKindCode(kind));
    voucher.insert("JZDATE", state.WorkDate.toString(Qt::ISODate));
    return voucher;
}

EntryCheck checkVoucher(VoucherKind kind, const AcquisitionRecord &voucher)
{
    const bool books = kind == VoucherKind::Books;
    // Checks stop at the first failure: the blank fields FPNO, FBS and CGJE are refused before any
    // number is parsed.
    if (isBlank(voucher.value("FPNO")))
        return entryRefused(QStringLiteral("票据号不能为空"), "FPNO");
    if (isBlank(voucher.value("FBS")))
        return entryRefused(
            books ? QStringLiteral("  图书册数不能为空!   ") : QStringLiteral("期刊册数不能为空"),
            "FBS");
    if (isBlank(voucher.value("CGJE")))
        return entryRefused(
            books ? QStringLiteral("  采购金额不能为空!   ") : QStringLiteral("采购金额不能为空"),
            "CGJE");
    const auto copies = wholeNumber(voucher.value("FBS"));
    if (!copies || *copies < 1)
        return entryRefused(books ? QStringLiteral("图书册数必须是不小于1的整数!")
                                  : QStringLiteral("期刊册数必须是不小于1的整数!"),
            "FBS");
    const auto amount = parseMoneyFen(typedNumber(voucher.value("CGJE")));
    if (!amount || *amount < 0)
        return entryRefused(QStringLiteral("采购金额必须是不小于0的数!"), "CGJE");
    // QKCS is optional, so it is checked only when it is not blank.
    if (!isBlank(voucher.value("QKCS"))) {
        const auto titles = wholeNumber(voucher.value("QKCS"));
        if (!titles || *titles < 0)
            return entryRefused(QStringLiteral("种数必须是不小于0的整数!"), "QKCS");
    }
    return {};
}

void saveVoucher(QSqlDatabase db, VoucherKind kind, const AcquisitionRecord &voucher)
{
    QVariantList values;
    for (const QString &field : voucherFields()) {
        const QVariant value = voucher.value(field);
        // SJLB always comes from the kind passed in, never from the record, so the stored row
        // matches the tab that saved it.
        if (field == QLatin1String("SJLB"))
            values << voucherKindCode(kind);
        else if (field == QLatin1String("CGJE")) {
            const auto fen = parseMoneyFen(typedNumber(value));
            values << (fen ? fenToField(*fen) : QVariant());
        } else if (field == QLatin1String("FBS") || field == QLatin1String("QKCS"))
            values << (wholeNumber(value) ? QVariant(*wholeNumber(value)) : QVariant());
        else if (field == QLatin1String("ZKDJNO"))
            values << textValue(value.toString().trimmed().toUpper());
        else
            values << textValue(value.toString());
    }
    // commit is reached only when writeRowByKey returns without throwing.
    Transaction transaction(db);
    writeRowByKey(db, QStringLiteral("TSG_TSJF"), QStringLiteral("SJH"), voucherFields(), values);
    transaction.commit();
}

QString voucherDeleteQuestion(const QString &voucherNumber)
{
    return QStringLiteral("确认删除\"票据号为") + voucherNumber + QStringLiteral("记录\"吗?");
}

} // namespace lectora
