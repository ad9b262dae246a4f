/*
 * Makes prompts out of pseudo-random draws on fixed word, character and tag lists. generate() sets
 * up one Generator and calls prompt() once per item; the text, id and time helpers all draw on the
 * same engine. Adding, dropping or moving a single draw therefore shifts the values made after it,
 * and so the library the benchmarks measure.
 */
#include "librarygenerator.h"

#include <QStringList>

#include <random>

namespace librarygenerator
{
namespace
{
// Adjoining literals are joined, so each piece but the last ends in a space to keep words apart.
// The first 31 words, write to customer, also serve as placeholder names in englishRun().
const QStringList englishWords = QStringLiteral(
    "write summarize translate review explain improve create draft analyze compare describe list plan outline "
    "code function bug test design product market email letter report story poem essay article blog post "
    "customer user team project meeting agenda notes strategy campaign slogan headline tweet thread answer "
    "question interview resume cover career learning lesson student teacher course quiz example step guide "
    "data table chart query model prompt assistant expert friendly concise detailed formal casual creative "
    "Python JavaScript SQL API Linux Docker React Rust Go Kotlin Swift the a an of to in for with on about "
    "please make sure keep it short simple clear and then also each every from into your my our this that")
                                         .split(u' ', Qt::SkipEmptyParts);

// Picked one UTF-16 unit at a time, so a character that needs a surrogate pair must not be added.
const QString chineseCharacters = QStringLiteral(
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多"
    "定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因"
    "由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解"
    "问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少"
    "图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处理写翻译总结文章邮件代码测试助手");

const QStringList englishTags = QStringLiteral(
    "writing coding translation marketing email study work travel health finance legal design product research "
    "summary review SEO social blog data sql python javascript rust career interview english chinese poetry story "
    "startup sales support education kids cooking fitness music art video podcast news science math history")
                                    .split(u' ', Qt::SkipEmptyParts);

const QStringList chineseTags = QStringLiteral("写作 翻译 编程 营销 邮件 学习 工作 旅行 健康 理财 法律 设计 产品 研究 总结 评审 社交 博客 数据 "
                                               "面试 英语 中文 诗歌 故事 创业 销售 客服 教育 儿童 烹饪 健身 音乐 艺术 视频 播客 新闻 科学 数学 历史")
                                    .split(u' ', Qt::SkipEmptyParts);

class Generator
{
public:
    explicit Generator(quint64 seed)
        : m_random(seed)
    {
        for (const QString &tag : englishTags) {
            m_tags.append(tag);
            m_tags.append(tag + QStringLiteral("-ai"));
            m_tags.append(tag.at(0).toUpper() + tag.mid(1));
        }
        for (const QString &tag : chineseTags)
            m_tags.append(tag);
        // 45 English tags in three forms (writing, writing-ai, Writing) and 39 Chinese ones make
        // 174, so this limit cuts nothing until the lists grow.
        m_tags = m_tags.mid(0, 200);
    }

    // Both ends are included, hence the size minus one in the callers that pick an index; low must
    // not exceed high.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return between(1, 100) <= percent; }

    QString englishRun(int length)
    {
        QString text;
        bool sentenceStart = true;
        while (text.size() < length) {
            QString word = englishWords[between(0, int(englishWords.size()) - 1)];
            if (sentenceStart)
                word[0] = word[0].toUpper();
            sentenceStart = false;
            text += word;
            if (chance(8)) {
                text += QStringLiteral(". ");
                sentenceStart = true;
            } else if (chance(3)) {
                // Drawn only when no sentence ended, so about 3% of the remaining 92%.
                text += QStringLiteral(" {") + englishWords[between(0, 30)] + QStringLiteral("} ");
            } else {
                text += u' ';
            }
        }
        return text;
    }

    QString chineseRun(int length)
    {
        QString text;
        while (text.size() < length) {
            text += chineseCharacters.at(between(0, int(chineseCharacters.size()) - 1));
            if (chance(6))
                text += chance(50) ? QStringLiteral("，") : QStringLiteral("。");
        }
        return text;
    }

    QString mixed(int length)
    {
        QString text;
        while (text.size() < length) {
            const int run = between(20, 160);
            text += chance(50) ? englishRun(run) : chineseRun(run / 2);
            if (chance(15))
                text += u'\n';
        }
        // The runs can overshoot, so the cut gives the exact length, though it may fall inside a
        // word or a placeholder.
        text.truncate(length);
        return text;
    }

    // Gives the UUID layout 8-4-4-4-12: a dash goes in before digits 8, 12, 16 and 20, counted
    // from 0, and digit 12 is fixed at 4 without a draw.
    QString id()
    {
        static constexpr char hex[] = "0123456789abcdef";
        QString text;
        for (int i = 0; i < 32; ++i) {
            if (i == 8 || i == 12 || i == 16 || i == 20)
                text += u'-';
            text += QLatin1Char(i == 12 ? '4' : hex[between(0, 15)]);
        }
        return text;
    }

    lumarquill::Timestamp moment()
    {
        // Days stop at 28 so that the date exists in whichever month is drawn; the result is
        // dereferenced unchecked.
        return *lumarquill::Timestamp::fromFields(between(2023, 2024), between(1, 12), between(1, 28), between(0, 23), between(0, 59),
                                                  between(0, 59), chance(5) ? between(0, 999) * 1000 : between(0, 999999));
    }

    lumarquill::Prompt prompt()
    {
        QStringList tags;
        const int tagCount = between(0, 5);
        // A repeated tag is drawn again; this ends because at most 5 are wanted from a far larger
        // pool.
        while (tags.size() < tagCount) {
            const QString tag = m_tags[between(0, int(m_tags.size()) - 1)];
            if (!tags.contains(tag))
                tags.append(tag);
        }
        const lumarquill::Timestamp created = moment();
        return lumarquill::Prompt(id(), mixed(between(10, 60)).replace(u'\n', u' '), mixed(between(200, 2000)), tags, created,
                                  chance(50) ? lumarquill::Prompt::OptionalTimestamp(moment()) : std::nullopt, chance(20));
    }

private:
    std::mt19937_64 m_random;
    QStringList m_tags;
};
}

QList<lumarquill::Prompt> generate(int count, quint64 seed)
{
    // A fresh engine per call: with the same seed, generate(10) equals the first ten prompts of
    // generate(100).
    Generator generator(seed);
    QList<lumarquill::Prompt> prompts;
    prompts.reserve(count);
    for (int i = 0; i < count; ++i)
        prompts.append(generator.prompt());
    return prompts;
}
}
