#include "feature_keys.h"

namespace lectora {

const QList<FeatureKey> &featureKeys()
{
    static const QList<FeatureKey> keys {
        { "FORMTSGCSH", "TFormtsgcsh", "初始化参数" },
        { "FORMTSGYHGL", "Tformtsgyhgl", "用户管理" },
        { "FORMTSGLTCS", "Tformtsgltcs", "流通参数设置" },
        { "FORMTSGDZBM", "Tformtsgdzbm", "读者部门登记" },
        { "FORMTSGDZDJ", "TFormtsgdzdj", "读者登记" },
        { "FORMTSGXTZD", "Tformtsgxtzd", "系统字典维护" },
        { "FORMTSGCBS", "Tformtsgcbs", "出版社" },
        { "FORMTSGQKKS", "Tformtsgqkks", "发行单位" },
        { "FORMTSGTMGL", "Tformtsgtmgl", "制作条码" },
        { "FORMTSGKGRL", "TFormtsgkgrl", "图书馆开放日志" },
        { "FORMTSGLSJQL", "Tformtsglsjql", "数据清理" },
        { "FORMTSGTSZD", "TFormtsgtszd", "图书征订" },
        { "FORMTSGXSDJ", "TFormtsgxsdj", "新书验收" },
        { "FORMTSGWDCS", "TFormtsgwdcs", "未到催书" },
        { "FORMTSGSMYB", "TFormtsgsmyb", "回溯建库" },
        { "FORMTSGTSBM", "TFormtsgtsbm", "图书编目" },
        { "FORMTSGTSZX", "TFormtsgtszx", "图书注销" },
        { "FORMTSGTSLM", "TFormtsgtslm", "图书类目表" },
        { "FORMTSGCGJZ", "Tformtsgcgjz", "书刊采购记帐" },
        { "FORMTSGTSFF", "TFormtsgtsff", "图书发放记帐" },
        { "FORMTSGDZJS", "Tformtsgdzjs", "读者借书" },
        { "FORMTSGDZHS", "Tformtsgdzhs", "读者还书" },
        { "FORMTSGDZYY", "TFormtsgdzyy", "读者推荐书目" },
        { "FORMTSGDZGS", "Tformtsgdzgs", "借书证挂失、恢复" },
        { "FORMTSGDZZX", "Tformtsgdzzx", "读者注销" },
        { "FORMTSGTSXJ", "Tformtsgtsxj", "图书续借" },
        { "FORMTSGJSCH", "TFormtsgjsch", "图书催还单" },
        { "FORMTSGDZFK", "TFormtsgdzfk", "读者罚款登记" },
        { "FORMTSGQKZD", "TFormtsgqkzd", "期刊征订" },
        { "FORMTSGQKDJ", "TFormtsgqkdj", "新刊登到" },
        { "FORMTSGQKYB", "TFormtsgqkyb", "期刊预编" },
        { "FORMTSGQKBM", "TFormtsgqkbm", "期刊编目" },
        { "FORMTSGQKZTC", "TFormtsgqkztc", "期刊论文主题标引" },
        { "FORMTSGQKZX", "TFormtsgqkzx", "期刊注销 " },
        { "FORMTSGTSCX", "TFormtsgtscx", "馆藏图书检索" },
        { "FORMTSGQKCX", "TFormtsgqkcx", "馆藏期刊检索" },
        { "FORMTSGZTCCX", "TFormtsgztccx", "期刊论文主题标引检索" },
        { "FORMTSGTSLTCX", "Tformtsgtsltcx", "图书流通查询" },
        { "FORMTSGICKGL", "Tformtsgickgl", "IC卡管理 " },
        { "FORMTSGBQDY", "TFormtsgbqdy", "书标" },
        { "FORMTSGDYTSK", "TFormtsgdytsk", "图书卡片打印" },
        { "FORMTSGDYTSML", "Tformtsgdytsml", "书本式目录（图书）" },
        { "FORMTSGDYQKKP", "TFormtsgdyqkkp", "打印期刊卡片" },
        { "FORMTSGDYQKML", "TFormtsgdyqkml", "打印期刊目录" },
        { "FORMTSGDYQKZD", "Tformtsgdyqkzd", "打印期刊装订" },
        { "FORMTSGDYQKZM", "TFormtsgdyqkzm", "打印期刊总目录" },
        { "FORMTSGDYXKTB", "TFormtsgdyxktb", "打印现刊目录" },
        { "FORMTSGDYQKQK", "TFormtsgdyqkqk", "打印缺刊期刊目录" },
        { "FORMTSGDYDQQK", "TFormtsgdydqqk", "打印到齐期刊" },
        { "FORMTSGDYJF", "TFormtsgdyjf", "打印经费清单" },
        { "FORMTSGDSTJ", "TformtsgDSTJ", "已到书统计" },
        { "FORMTSGLTTJ", "TFormtsglttj", "流通统计" },
        { "FORMTSGTSTJ", "TFormtsgTSTJ", "馆藏图书分类统计" },
        { "FORMTSGWDSTJ", "TFormtsgWDSTJ", "未到书统计" },
        { "FORMTSGYDSTJ", "TFormtsgydstj", "预订书统计" },
        { "FORMTSGZXTJ", "TFormtsgZXTJ", "图书注销统计" },
        { "FORMTSGTSBMTJ", "TformtsgTSBMTJ", "图书编目统计" },
        { "FORMTSGDZJSTJ", "TFormtsgdzjstj", "图书流通分类统计" },
        { "FORMTSGDLHDY", "TFormtsgdlhdy", "个别财产登记打印" },
        { "FORMTSGXTYCWH", "Tformtsgxtycwh", "系统异常维护" },
        { "FORMTSGSJZH", "TformtsgSJZH", "旧系统（V1.0）数据转换" },
        { "FORMTSGDATAIO", "TFormTsgDataIO", "图书馆通用数据转换" },
        { "FORMTSGBWH", "Tformtsgbwh", "整理数据" },
        { "FORMTSGXTBF", "Tformtsgxtbf", "数据备份" },
        { "FORMTSGSJZH30231", "TformtsgSJZH30231", "旧系统（V3.0）数据转换" },
    };
    return keys;
}

QString featureCaption(const QString &key)
{
    const QString upper = key.toUpper();
    for (const FeatureKey &k : featureKeys()) {
        if (k.key == upper)
            return k.caption;
    }
    return {};
}

} // namespace lectora
