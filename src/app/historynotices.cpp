#include "historynotices.h"
#include "dialogs.h"

#include "l10n/texts.h"
#include "platform/controlescape.h"
#include "services/analyticsservice.h"
#include "store/promptstore.h"

#include <QFileInfo>

namespace lumarquill
{
// File and device names come from the sync folder: one holding a line break would start a line of its own in the
// notice, which reads as the program's own words, so each is shown with its controls escaped.
void connectHistoryNotices(PromptStore &store, Notices &notices, QObject *context, std::function<bool()> chinese)
{
    QObject::connect(&store, &PromptStore::conflictCopyMerged, context,
        [&notices, chinese](const QString &syncClient, const QString &clientName, const QString &from, int changed, const QString &,
            const QString &keptBefore) {
            const QString keptName = keptBefore.isEmpty() ? QString() : QFileInfo(keptBefore).fileName();
            notices.show(Texts::conflictMergedNotice(clientName, escapeControls(from), changed, keptName, chinese()));
            AnalyticsService::instance().capture(QStringLiteral("conflict_copy_merged"), { { QStringLiteral("sync_client"), syncClient } });
        });
    QObject::connect(&store, &PromptStore::conflictCopyUnreadable, context, [&notices, chinese](const QString &filePath) {
        notices.show(Texts::conflictUnreadableNotice(escapeControls(QFileInfo(filePath).fileName()), chinese()));
    });
    QObject::connect(&store, &PromptStore::conflictCopyTooLarge, context, [&notices, chinese](const QString &filePath) {
        notices.show(
            Texts::conflictTooLargeNotice(escapeControls(QFileInfo(filePath).fileName()), promptfile::copySizeLimit >> 20, chinese()));
    });
}
}
