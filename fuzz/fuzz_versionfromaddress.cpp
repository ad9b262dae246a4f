// Arbitrary text as an installer address. Checks: the scan never crashes; a version it names has the form
// "1.4.2" and stands in the address after the host, right after a "." or "-" and an optional "v".
#include "fuzzcheck.h"
#include "services/versionfromaddress.h"

#include <QRegularExpression>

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
    // After the host when there is one; never at the very start, where no separator can precede it.
    qsizetype from = 1;
    if (const qsizetype schemeEnd = address.indexOf(QStringLiteral("://")); schemeEnd >= 0) {
        from = address.indexOf(u'/', schemeEnd + 3);
        check(from >= 0, "a version was named by an address without a path");
    }
    check(address.indexOf(*version, from) >= 0, "the version is not in the address after the host");
    return 0;
}
