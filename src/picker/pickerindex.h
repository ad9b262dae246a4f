#pragma once

#include "model/prompt.h"
#include "picker/pickerresults.h"
#include "picker/usagestore.h"

#include <QDateTime>
#include <QList>
#include <QStringView>

#include <functional>
#include <memory>

namespace lumarquill::picker
{
// What the picker searches: every prompt of one snapshot of the library, in the library's order, with its texts
// prepared for matching, and how much each was used. Immutable once built, so one index may be searched from a
// worker thread while the next one is built; copies share the prepared texts.
class PickerIndex
{
public:
    static constexpr int defaultLimit = 50;

    PickerIndex();
    explicit PickerIndex(const QList<Prompt> &prompts, const UsageMap &usage = {},
                         const QDateTime &now = QDateTime::currentDateTimeUtc());

    // The same prompts with other use; the prepared texts are shared, not built again.
    [[nodiscard]] PickerIndex withUsage(const UsageMap &usage, const QDateTime &now) const;

    [[nodiscard]] qsizetype size() const;

    // The best limit prompts for the query, best first, and how many matched in all. The empty query lists
    // the used prompts by their use, then the others in the library's order.
    [[nodiscard]] PickerResults search(QStringView query, int limit = defaultLimit) const;
    // The same, asking cancelled now and then: once it says true the search stops early and its results are
    // incomplete (the caller drops them).
    [[nodiscard]] PickerResults search(QStringView query, int limit, const std::function<bool()> &cancelled) const;

private:
    struct Texts;
    std::shared_ptr<const Texts> m_texts;
    std::vector<double> m_frecency; // per prompt, in the library's order
};
}
