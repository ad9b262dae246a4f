// Arbitrary text as a prompt's content, with placeholders filled at copy time. Checks: the names found are
// distinct, of the allowed characters, and each stands in the content in braces; filling every placeholder
// with itself gives back the content; filling them with values runs through.
#include "fuzzcheck.h"
#include "model/templatevariables.h"

#include <QSet>

using namespace lumarquill;
using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString content = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList names = extractVariables(content);
    check(QSet<QString>(names.begin(), names.end()).size() == names.size(), "a name was found twice");
    QStringList same, values;
    for (const QString &name : names) {
        check(!name.isEmpty(), "an empty name");
        for (const QChar c : name)
            check(c.isDigit() ? c.unicode() < 0x80 : (c.unicode() < 0x80 && (c.isLetter() || c == u'_' || c == u'-')), "a name with another character");
        check(content.contains(u'{' + name + u'}'), "a name that is not in the content");
        same.append(u'{' + name + u'}');
        values.append(QStringLiteral("$1\\{") + name);
    }
    check(substituteVariables(content, names, same) == content, "filling placeholders with themselves changed the text");
    static_cast<void>(substituteVariables(content, names, values));
    return 0;
}
