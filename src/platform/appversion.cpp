/*
 * Splits the compiled-in product version text into version and build number anew on each call.
 */
#include "platform/appversion.h"

#include "productversion.h"

namespace lumarquill
{
AppVersionInfo AppVersionInfo::fromProductVersion(QStringView productVersion)
{
    // Only the first plus separates: "1.0.0+1+2" gives "1.0.0" and "1+2".
    const qsizetype plus = productVersion.indexOf(u'+');
    if (plus < 0)
        return {productVersion.toString(), QString()};
    return {productVersion.left(plus).toString(), productVersion.mid(plus + 1).toString()};
}

AppVersionInfo BuiltInAppVersion::current() const
{
    return AppVersionInfo::fromProductVersion(QString::fromUtf8(build::productVersion));
}
}
