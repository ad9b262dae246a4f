#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace lumarquill
{
// The feedback mail link: "mailto:" + the feedback address + "?subject=Lumarquill%20Feedback".
class FeedbackLink
{
public:
    // The address feedback mail goes to, kept in the settings store.
    static constexpr QStringView addressKey = u"feedback.address";

    // The stored address, or the default when none (or only blanks) is stored.
    [[nodiscard]] static QString address();
    [[nodiscard]] static QString defaultAddress() { return QStringLiteral("feedback@lumarquill.app"); }

    // The link for an address. The address is the link's path, so characters that would start a query or a
    // fragment ("?", "#") are percent-encoded and cannot add headers of their own to the mail.
    [[nodiscard]] static QUrl forAddress(const QString &address);

    // A query key or value as a mail program expects it: UTF-8, with letters, digits and - _ . ! ~ * ' ( )
    // kept and every other byte as "%" and two hex digits (a space is %20).
    [[nodiscard]] static QByteArray encodeQueryComponent(const QString &text);
};
}
