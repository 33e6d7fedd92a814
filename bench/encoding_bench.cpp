// How the one rule that decides a file's encoding (decideTextEncoding) takes outside text:
//   encoding_bench [--pairs] [--files] [--threads N]
// --pairs: every ordered pair of GB2312's characters (6,763 squared, 45,738,169 pairs),
// each framed as a one-line file and as the first line of a file of GBK readers: how many
// are read as GBK unasked, put to the operator, read as UTF-8 or refused (the last two must
// be none), and how many of them are valid UTF-8 as well.
// --files: real UTF-8 text (the message catalogues of this machine, /usr/share/locale:
// Chinese, Latin with accents, Cyrillic), the Chinese one written in GBK, and GBK files of
// readers' names and of titles made as a library's older system writes them: how many
// files are read unasked as written, asked about, refused (whole, or a line of them), or
// read unasked in the other encoding. Each catalogue gives files of one line and of ten.
// With neither option, both.
#include "platform/gbk.h"
#include "platform/text_encoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace lectora;

namespace {

QTextStream out(stdout);

// GB2312's characters of its two levels, as bytes.
std::vector<QByteArray> gb2312Hanzi()
{
    std::vector<QByteArray> hanzi;
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail)
            if (!(lead == 0xD7 && trail > 0xF9)) {
                const char pair[2] = { char(lead), char(trail) };
                hanzi.push_back(QByteArray(pair, 2));
            }
    return hanzi;
}

struct PairCounts
{
    std::atomic<qint64> pairs { 0 };
    std::atomic<qint64> validUtf8 { 0 };
    std::atomic<qint64> aloneGbk { 0 };
    std::atomic<qint64> aloneAsked { 0 };
    std::atomic<qint64> amongGbk { 0 };
    std::atomic<qint64> amongAsked { 0 };
    std::atomic<qint64> wrong { 0 }; // read as UTF-8, refused, or the line no GBK text
};

void runPairs(int threads)
{
    const std::vector<QByteArray> hanzi = gb2312Hanzi();
    const QByteArray readers
        = toGbk(QStringLiteral("0001  张三      计算机系\r\n0002  李四      图书馆学\r\n"));
    PairCounts counts;
    std::mutex shown;
    std::atomic<int> nextLead { 0 };
    QElapsedTimer timer;
    timer.start();
    const auto work = [&] {
        qint64 pairs = 0, valid = 0, aloneGbk = 0, aloneAsked = 0, amongGbk = 0, amongAsked = 0,
               wrong = 0;
        for (int i; (i = nextLead++) < int(hanzi.size());) {
            for (const QByteArray &second : hanzi) {
                const QByteArray pair = hanzi[i] + second;
                ++pairs;
                valid += pair.isValidUtf8();
                for (const bool among : { false, true }) {
                    TextEncodingProbe probe;
                    probe.add(pair);
                    probe.add("\r\n");
                    if (among)
                        probe.add(readers);
                    const TextEncoding encoding = probe.encoding();
                    const bool text = readsAsGbkText(pair, probe.holdsChinese());
                    if (!text
                        || (encoding != TextEncoding::Gbk && encoding != TextEncoding::Ambiguous)) {
                        if (wrong++ < 10) {
                            const std::lock_guard<std::mutex> lock(shown);
                            out << "WRONG " << QString::fromLatin1(pair.toHex(' '))
                                << (among ? " among" : " alone") << " " << int(encoding) << " "
                                << text << Qt::endl;
                        }
                        continue;
                    }
                    const bool asked = encoding == TextEncoding::Ambiguous;
                    (among ? (asked ? amongAsked : amongGbk) : (asked ? aloneAsked : aloneGbk))++;
                }
            }
        }
        counts.pairs += pairs;
        counts.validUtf8 += valid;
        counts.aloneGbk += aloneGbk;
        counts.aloneAsked += aloneAsked;
        counts.amongGbk += amongGbk;
        counts.amongAsked += amongAsked;
        counts.wrong += wrong;
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread &t : pool)
        t.join();
    out << "pairs " << counts.pairs << " (of " << hanzi.size() << " characters), valid UTF-8 too "
        << counts.validUtf8 << Qt::endl;
    out << "one-line file: GBK unasked " << counts.aloneGbk << ", asked " << counts.aloneAsked
        << Qt::endl;
    out << "first line of a GBK file: GBK unasked " << counts.amongGbk << ", asked "
        << counts.amongAsked << Qt::endl;
    out << "read as UTF-8, refused or the line no GBK text: " << counts.wrong << Qt::endl;
    out << "seconds " << timer.elapsed() / 1000.0 << " on " << threads << " threads" << Qt::endl;
}

// The translations of a gettext catalogue (each plural form as one), lines joined.
QStringList catalogue(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray mo = file.readAll();
    const auto word = [&mo](qsizetype at) {
        if (at + 4 > mo.size())
            return quint32(0);
        quint32 v;
        memcpy(&v, mo.constData() + at, 4);
        return v;
    };
    if (word(0) != 0x950412de)
        return {};
    const quint32 n = word(8);
    const quint32 translations = word(16);
    QStringList texts;
    for (quint32 i = 0; i < n; ++i) {
        const quint32 length = word(translations + 8 * i);
        const quint32 offset = word(translations + 8 * i + 4);
        if (offset + length > quint32(mo.size()) || word(word(12) + 8 * i) == 0)
            continue; // the header
        for (const QByteArray &form : mo.mid(offset, length).split('\0')) {
            QByteArray line = form;
            line.replace('\n', ' ').replace('\r', ' ');
            if (!line.trimmed().isEmpty() && line.isValidUtf8())
                texts << QString::fromUtf8(line.trimmed());
        }
    }
    return texts;
}

struct FileCounts
{
    int files = 0;
    int ascii = 0;
    int unasked = 0; // read unasked as written, every line
    int asked = 0;
    int refused = 0; // the whole file, or a line of it
    int other = 0; // read unasked in the other encoding
};

// How a file of `lines`, written in GBK (`gbk`) or UTF-8, is taken.
void take(FileCounts &counts, const QList<QByteArray> &lines, bool gbk)
{
    TextEncodingProbe probe;
    for (const QByteArray &line : lines) {
        probe.add(line);
        probe.add("\r\n");
    }
    ++counts.files;
    const TextEncoding encoding = probe.encoding();
    if (encoding == TextEncoding::Ascii) {
        ++counts.ascii;
        return;
    }
    if (encoding == TextEncoding::Ambiguous) {
        ++counts.asked;
        return;
    }
    const auto show = [&lines, gbk](const char *what, int count) {
        if (count <= 3 && qEnvironmentVariableIsSet("ENCODING_BENCH_SHOW"))
            out << what << ": "
                << (gbk ? fromGbk(lines.constFirst()) : QString::fromUtf8(lines.constFirst()))
                << Qt::endl;
    };
    if (encoding == TextEncoding::Neither) {
        show("refused", ++counts.refused);
        return;
    }
    if ((encoding == TextEncoding::Gbk) != gbk) {
        show("other encoding", ++counts.other);
        return;
    }
    bool whole = true;
    for (const QByteArray &line : lines)
        whole = whole && (gbk ? readsAsGbkText(line, probe.holdsChinese()) : line.isValidUtf8());
    ++(whole ? counts.unasked : counts.refused);
}

// Files of one line and of ten.
void takeTexts(FileCounts (&counts)[2], const QStringList &texts, bool gbk)
{
    QList<QByteArray> lines;
    for (const QString &text : texts) {
        if (!gbk) {
            lines << text.toUtf8();
            continue;
        }
        const std::optional<QByteArray> bytes = toGbkOnly(text);
        if (bytes)
            lines << *bytes;
    }
    for (const QByteArray &line : lines)
        take(counts[0], { line }, gbk);
    for (qsizetype i = 0; i + 10 <= lines.size(); i += 10)
        take(counts[1], lines.mid(i, 10), gbk);
}

void print(const QString &name, const FileCounts &c)
{
    out << name << ": files " << c.files << ", ASCII only " << c.ascii << ", unasked " << c.unasked
        << ", asked " << c.asked << ", refused " << c.refused
        << ", read unasked in the other encoding " << c.other << Qt::endl;
}

// Readers' names and titles as a library's older system writes them: surnames, given
// names of one or two characters (GB2312's second level and GBK's others among them, as
// names are), and titles of words; files of 10 and of 56 lines.
void runGenerated()
{
    const QStringList surnames = QStringLiteral(
        "王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 "
        "彭 曾 肖 田 董 袁 潘 于 蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 沈 姚 卢 姜 崔 钟 谭 陆 汪 范 金 "
        "石 廖 贾 夏 韦 付 方 白 邹 孟 熊 秦 邱 江 尹 薛 闫 段 雷 侯 龙 史 陶 黎 贺 顾 毛 郝 龚 邵 "
        "万 钱 严 覃 武 戴 莫 孔 向 汤 欧阳 司马 上官 诸葛 黃 趙 謝 馬 許 韓 馮 蘇 蔣 賈")
                                     .split(' ');
    const QString given = QStringLiteral(
        "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红梅鑫波斌宇浩凯健俊帆帅旭宁"
        "龙林欢阳建国志峰晨晓雪婷颖琳倩慧佳欣怡悦涵梓萱子轩宇泽睿博文思雨辰逸航皓婧璐瑾晗昊琪"
        "瑶璇珊琦钰炜熠煜琛瑜璟瑄玥珺昇祎旻赟彧翀淼喆昕旸曦妍娅婕嫣菁蓓蕾薇芮芷茜莹萌蕊蔚");
    const QStringList words = QStringLiteral(
        "数据库 原理 计算机 程序 设计 中国 历史 文学 选集 小说 研究 导论 教程 医学 药学 营业 "
        "管理 经济 学 社会 心理 哲学 基础 实用 手册 图书馆 信息 网络 技术 应用 现代 古代 诗词 "
        "散文 红楼梦 西游记 水浒传 三国演义 儿童 故事 百科 全书 英语 汉语 词典 数学 物理 化学 "
        "生物 地理 艺术 音乐 美术 摄影 旅游 烹饪 健康 养生 法律 政治 军事 体育 Windows平台 "
        "C语言 Java 第一卷 第二卷 上册 下册 新编 简明 高级 初级 小学 中学 大学 教材 习题 解答")
                                  .split(' ');
    std::mt19937 random(98);
    const auto pick = [&random](qsizetype n) { return qsizetype(random() % quint32(n)); };
    const auto name = [&] {
        QString n = surnames.at(pick(surnames.size()));
        for (int k = 1 + pick(2); k > 0; --k)
            n += given.at(pick(given.size()));
        return n;
    };
    const auto title = [&] {
        QString t;
        for (int k = 1 + pick(4); k > 0; --k)
            t += words.at(pick(words.size()));
        return t;
    };
    for (const bool titles : { false, true }) {
        for (const int size : { 1, 10, 56 }) {
            FileCounts counts;
            for (int f = 0; f < 20000 / size; ++f) {
                QList<QByteArray> lines;
                for (int k = 0; k < size; ++k) {
                    const QString value = titles ? title() : name();
                    // A line of a reader file: card number, name, department, as slots.
                    const QString line = titles ? value
                                                : QStringLiteral("%1  %2  计算机系")
                                                      .arg(f * size + k, 10, 10, QLatin1Char('0'))
                                                      .arg(value);
                    lines << toGbk(line);
                }
                take(counts, lines, true);
            }
            print(QStringLiteral("GBK %1, files of %2 lines")
                      .arg(titles ? "titles" : "readers")
                      .arg(size),
                counts);
        }
    }
}

void runFiles()
{
    const QString root = QStringLiteral("/usr/share/locale");
    const QList<QPair<QString, QStringList>> groups {
        { QStringLiteral("UTF-8 Chinese"), { "zh_CN", "zh_TW" } },
        { QStringLiteral("UTF-8 Latin with accents"),
            { "fr", "de", "es", "pt_BR", "it", "pl", "cs", "vi" } },
        { QStringLiteral("UTF-8 Cyrillic"), { "ru", "uk", "bg", "sr" } },
    };
    QStringList chinese;
    for (const auto &[name, languages] : groups) {
        FileCounts counts[2];
        for (const QString &language : languages) {
            const QDir dir(root + "/" + language + "/LC_MESSAGES");
            for (const QString &mo : dir.entryList({ "*.mo" }, QDir::Files)) {
                const QStringList texts = catalogue(dir.filePath(mo));
                takeTexts(counts, texts, false);
                if (language == QLatin1String("zh_CN"))
                    chinese << texts;
            }
        }
        print(name + QStringLiteral(", files of 1 line"), counts[0]);
        print(name + QStringLiteral(", files of 10 lines"), counts[1]);
    }
    FileCounts gbk[2];
    takeTexts(gbk, chinese, true);
    print(QStringLiteral("GBK Chinese (zh_CN written in GBK), files of 1 line"), gbk[0]);
    print(QStringLiteral("GBK Chinese (zh_CN written in GBK), files of 10 lines"), gbk[1]);
    runGenerated();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int threads = 4;
    if (const qsizetype at = args.indexOf("--threads"); at > 0 && at + 1 < args.size())
        threads = std::max(1, args.at(at + 1).toInt());
    const bool pairs = args.contains("--pairs");
    const bool files = args.contains("--files");
    if (files || !pairs)
        runFiles();
    if (pairs || !files)
        runPairs(threads);
    return 0;
}
