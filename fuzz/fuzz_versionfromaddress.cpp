// Arbitrary text as an installer address. Checks: the scan never crashes; a version it names has the form
// "1.4.2" and stands in the file name, the last segment of the address's path (before any query or fragment).
#include "fuzzcheck.h"
#include "services/versionfromaddress.h"

#include <QRegularExpression>
#include <QUrl>

using namespace lumarquill;
using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString address = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> version = versionFromAddress(address);
    if (!version)
        return 0;
    static const QRegularExpression form(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
    check(form.match(*version).hasMatch(), "the version is not of the form 1.4.2");
    const qsizetype pathEnd = [&] {
        const qsizetype query = address.indexOf(u'?');
        const qsizetype fragment = address.indexOf(u'#');
        if (query < 0 || (fragment >= 0 && fragment < query))
            return fragment < 0 ? address.size() : fragment;
        return query;
    }();
    const qsizetype lastSlash = pathEnd > 0 ? address.lastIndexOf(u'/', pathEnd - 1) : -1;
    // As written, or decoded where it is percent-encoded ("%31.2.3" is 1.2.3; "%.3" is no escape and stays).
    const QString fileName = address.mid(lastSlash + 1, pathEnd - lastSlash - 1);
    check(fileName.contains(*version) || QUrl::fromPercentEncoding(fileName.toUtf8()).contains(*version),
          "the version is not in the address's file name");
    return 0;
}
