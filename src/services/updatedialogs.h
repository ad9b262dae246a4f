#pragma once

#include "l10n/applocalizations.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace lumarquill
{
// One dialog the update service opened; it stays open until closed through this handle (or by the user,
// where the dialog allows it). Closing an already closed dialog does nothing.
class OpenUpdateDialog
{
public:
    virtual ~OpenUpdateDialog() = default;
    virtual void close() = 0;
};

// The update offer while it is shown.
class UpgradeOfferDialog : public OpenUpdateDialog
{
public:
    // True for the upgrade button, false for the later button; nothing when the dialog went away without an
    // answer (for example with the window). The dialog stays open after answering until close() is called.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> answer() = 0;
};

// The place the update service shows its dialogs in: it reaches the window's dialog stack and the current
// texts. The window provides one (the application root and the settings page hand it over); tests provide
// their own to answer the dialogs without a window.
class UpdateDialogs : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    struct OfferTexts {
        QString title;
        QString message;
        QString laterLabel;
        QString upgradeLabel;
        // The person asked for this check (the settings page's button): the upgrade button takes the keyboard,
        // and Ctrl+Enter upgrades. An offer that came by itself takes no Ctrl+Enter and puts the keyboard on none
        // of its buttons until the person moves it there, so keys typed for something else never answer it.
        bool asked = false;
    };

    // The text table of the language the window shows now.
    [[nodiscard]] virtual AppLocalizations localizations() const = 0;

    // Resumes once the place shows no dialog or menu, so that an offer nobody asked for never opens over what
    // the person is doing (and keys meant for that never answer it). At once where nothing else can be open.
    [[nodiscard]] virtual QCoro::Task<> untilNothingElseOpen() { co_return; }
    // A modal question that a click beside it or Escape cannot close.
    [[nodiscard]] virtual std::unique_ptr<UpgradeOfferDialog> showUpgradeOffer(const OfferTexts &texts) = 0;
    // A modal progress dialog that a click beside it or Escape cannot close. Its one button, cancelLabel, calls
    // cancel (at most once); closing the dialog through the handle does not.
    [[nodiscard]] virtual std::unique_ptr<OpenUpdateDialog> showDownloadProgress(const QString &title, const QString &message,
                                                                              const QString &cancelLabel, std::function<void()> cancel) = 0;
    // A message with an "OK" button; a click beside it or Escape also closes it. Not waited for.
    virtual void showDownloadFailure(const QString &title, const QString &message) = 0;
    // A notice at the bottom of the window, in the text given.
    virtual void showNotice(const QString &text) = 0;
};
}
