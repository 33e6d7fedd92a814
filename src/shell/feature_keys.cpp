/*
 * Holds the dispatcher's fixed table of feature keys and looks up a window's caption by key.
 * featureKeys() builds the table once and hands every caller the same list by reference.
 * featureCaption() upper-cases the key it is given and scans that list in order, so callers may
 * pass a form name in any case.
 */
#include "feature_keys.h"

namespace lectora {

// The table is a function-local static: it is built on the first call, its initialisation is
// thread-safe under C++11, and it lives until the program exits, so the returned reference never
// dangles.
const QList<FeatureKey> &featureKeys()
{
    // Row order is the order the dispatcher tests the keys. Keys are written upper-case so that
    // featureCaption's upper-cased input can match them. Several keys open the same window class
    // and differ only in caption and form name (StatisticsWindow, PeriodicalListWindow,
    // PeriodicalCatalogueWindow). The class alone therefore does not tell which feature a window
    // is.
    static const QList<FeatureKey> keys {
        { "FORMTSGCSH", "InitialParametersDialog", "初始化参数", "Formtsgcsh" },
        { "FORMTSGYHGL", "OperatorsWindow", "用户管理", "Formtsgyhgl" },
        { "FORMTSGLTCS", "ReaderTypesWindow", "流通参数设置", "Formtsgltcs" },
        { "FORMTSGDZBM", "DepartmentsWindow", "读者部门登记", "Formtsgdzbm" },
        { "FORMTSGDZDJ", "ReaderRegistrationWindow", "读者登记", "Formtsgdzdj" },
        { "FORMTSGXTZD", "DictionaryWindow", "系统字典维护", "Formtsgxtzd" },
        { "FORMTSGCBS", "PublishersWindow", "出版社", "Formtsgcbs" },
        { "FORMTSGQKKS", "IssuingUnitsWindow", "发行单位", "Formtsgqkks" },
        { "FORMTSGTMGL", "BarcodeMakingWindow", "制作条码", "formtsgtmgl" },
        { "FORMTSGKGRL", "OpenDayCalendarWindow", "图书馆开放日志", "Formtsgkgrl" },
        { "FORMTSGLSJQL", "LoanCleanupWindow", "数据清理", "Formtsglsjql" },
        { "FORMTSGTSZD", "BookOrderingWindow", "图书征订", "Formtsgtszd" },
        { "FORMTSGXSDJ", "AcceptanceWindow", "新书验收", "Formtsgxsdj" },
        { "FORMTSGWDCS", "ClaimsWindow", "未到催书", "Formtsgwdcs" },
        { "FORMTSGSMYB", "RetroConversionWindow", "回溯建库", "Formtsgsmyb" },
        { "FORMTSGTSBM", "CataloguingWindow", "图书编目", "Formtsgtsbm" },
        { "FORMTSGTSZX", "WriteOffWindow", "图书注销", "Formtsgtszx" },
        { "FORMTSGTSLM", "ClassTableWindow", "图书类目表", "Formtsgtslm" },
        { "FORMTSGCGJZ", "PurchaseAccountingWindow", "书刊采购记帐", "formtsgcgjz" },
        { "FORMTSGTSFF", "DistributionWindow", "图书发放记帐", "Formtsgtsff" },
        { "FORMTSGDZJS", "LendingWindow", "读者借书", "Formtsgdzjs" },
        { "FORMTSGDZHS", "ReturningWindow", "读者还书", "Formtsgdzhs" },
        { "FORMTSGDZYY", "RecommendationsWindow", "读者推荐书目", "Formtsgdzyy" },
        { "FORMTSGDZGS", "CardLossWindow", "借书证挂失、恢复", "Formtsgdzgs" },
        { "FORMTSGDZZX", "ReaderCancellationWindow", "读者注销", "Formtsgdzzx" },
        { "FORMTSGTSXJ", "RenewalWindow", "图书续借", "Formtsgtsxj" },
        { "FORMTSGJSCH", "OverdueNoticesWindow", "图书催还单", "Formtsgjsch" },
        { "FORMTSGDZFK", "FinesWindow", "读者罚款登记", "Formtsgdzfk" },
        { "FORMTSGQKZD", "SubscriptionWindow", "期刊征订", "Formtsgqkzd" },
        { "FORMTSGQKDJ", "CheckinWindow", "新刊登到", "Formtsgqkdj" },
        { "FORMTSGQKYB", "PeriodicalCatalogueWindow", "期刊预编", "Formtsgqkyb" },
        { "FORMTSGQKBM", "PeriodicalCatalogueWindow", "期刊编目", "Formtsgqkbm" },
        { "FORMTSGQKZTC", "ArticleIndexingWindow", "期刊论文主题标引", "Formtsgqkztc" },
        { "FORMTSGQKZX", "VolumeWriteOffWindow", "期刊注销 ", "Formtsgqkzx" },
        { "FORMTSGTSCX", "HoldingsSearchWindow", "馆藏图书检索", "Formtsgtscx" },
        { "FORMTSGQKCX", "PeriodicalSearchWindow", "馆藏期刊检索", "Formtsgqkcx" },
        { "FORMTSGZTCCX", "ArticleSearchWindow", "期刊论文主题标引检索", "Formtsgztccx" },
        { "FORMTSGTSLTCX", "CirculationQueriesWindow", "图书流通查询", "formtsgtsltcx" },
        { "FORMTSGICKGL", "IcCardManagementWindow", "IC卡管理 ", "Formtsgickgl" },
        { "FORMTSGBQDY", "SpineLabelWindow", "书标", "Formtsgbqdy" },
        { "FORMTSGDYTSK", "CardPrintingWindow", "图书卡片打印", "Formtsgdytsk" },
        { "FORMTSGDYTSML", "BookCatalogueWindow", "书本式目录（图书）", "formtsgdytsml" },
        { "FORMTSGDYQKKP", "PeriodicalCardPrintingWindow", "打印期刊卡片", "Formtsgdyqkkp" },
        { "FORMTSGDYQKML", "PeriodicalCataloguePrintingWindow", "打印期刊目录", "Formtsgdyqkml" },
        { "FORMTSGDYQKZD", "PeriodicalListWindow", "打印期刊装订", "Formtsgdyqkzd" },
        { "FORMTSGDYQKZM", "PeriodicalListWindow", "打印期刊总目录", "Formtsgdyqkzm" },
        { "FORMTSGDYXKTB", "PeriodicalListWindow", "打印现刊目录", "Formtsgdyxktb" },
        { "FORMTSGDYQKQK", "PeriodicalListWindow", "打印缺刊期刊目录", "Formtsgdyqkqk" },
        { "FORMTSGDYDQQK", "PeriodicalListWindow", "打印到齐期刊", "Formtsgdydqqk" },
        { "FORMTSGDYJF", "FundListWindow", "打印经费清单", "Formtsgdyjf" },
        { "FORMTSGDSTJ", "StatisticsWindow", "已到书统计", "formtsgDSTJ" },
        { "FORMTSGLTTJ", "StatisticsWindow", "流通统计", "Formtsglttj" },
        { "FORMTSGTSTJ", "StatisticsWindow", "馆藏图书分类统计", "FormtsgTSTJ" },
        { "FORMTSGWDSTJ", "StatisticsWindow", "未到书统计", "FormtsgWDSTJ" },
        { "FORMTSGYDSTJ", "StatisticsWindow", "预订书统计", "Formtsgydstj" },
        { "FORMTSGZXTJ", "StatisticsWindow", "图书注销统计", "FormtsgZXTJ" },
        { "FORMTSGTSBMTJ", "StatisticsWindow", "图书编目统计", "formtsgTSBMTJ" },
        { "FORMTSGDZJSTJ", "StatisticsWindow", "图书流通分类统计", "Formtsgdzjstj" },
        { "FORMTSGDLHDY", "AccessionRegisterWindow", "个别财产登记打印", "Formtsgdlhdy" },
        { "FORMTSGXTYCWH", "IntegrityRepairWindow", "系统异常维护", "Formtsgxtycwh" },
        { "FORMTSGSJZH", "Version1ConversionWindow", "旧系统（V1.0）数据转换", "FormtsgSJZH" },
        { "FORMTSGDATAIO", "DataExchangeWindow", "图书馆通用数据转换", "FormTsgDataIO" },
        { "FORMTSGBWH", "DataReorganisationWindow", "整理数据", "Formtsgbwh" },
        { "FORMTSGXTBF", "BackupWindow", "数据备份", "Formtsgxtbf" },
        { "FORMTSGSJZH30231", "Version3ConversionWindow", "旧系统（V3.0）数据转换",
            "FormtsgSJZH30231" },
    };
    // The caller gets a const reference, so no copy of the table is made per call and no caller
    // can change the shared rows.
    return keys;
}

// Accepts a menu key or a form name. A window named "formtsgDSTJ" becomes "FORMTSGDSTJ", the same
// key FeatureWindow::key() yields, and finds its row.
QString featureCaption(const QString &key)
{
    const QString upper = key.toUpper();
    // A linear scan over the shared table. The table is small and built once, so no index is kept
    // beside it.
    for (const FeatureKey &k : featureKeys()) {
        // The first matching row wins. A key entered twice would return the caption of its earlier
        // row.
        if (k.key == upper)
            return k.caption;
    }
    // A key that is not in the table gives a default-constructed, empty QString. So does an empty
    // key, since no row's key is empty. Callers can test the result with isEmpty().
    return {};
}

} // namespace lectora
