/*
 * Builds the feedback mail link: the trimmed address from the settings store, or the default,
 * becomes the path of a mailto URL, and the encoded subject its query.
 */
#include "feedbacklink.h"

#include "platform/platform.h"

namespace lumarquill
{
QString FeedbackLink::address()
{
    const std::optional<QString> stored = Platform::instance().settings().value(addressKey.toString());
    if (!stored || stored->trimmed().isEmpty())
        return defaultAddress();
    return stored->trimmed();
}

QByteArray FeedbackLink::encodeQueryComponent(const QString &text)
{
    // toPercentEncoding keeps the unreserved characters (letters, digits, - . _ ~); the rest of the set is added.
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("!*'()"));
}

QUrl FeedbackLink::forAddress(const QString &address)
{
    const QByteArray query = encodeQueryComponent(QStringLiteral("subject")) + '=' + encodeQueryComponent(QStringLiteral("Lumarquill Feedback"));
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(address, QUrl::DecodedMode);
    // The query is already percent-encoded ASCII, so it is passed as encoded text; decoded mode
    // would take each % literally.
    link.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return link;
}
}
