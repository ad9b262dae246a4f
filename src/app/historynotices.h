#pragma once

#include <QObject>

#include <functional>

namespace lumarquill
{
class Notices;
class PromptStore;

// What the store says about the library's history (conflict copies of sync clients merged, or left unreadable or too large)
// reaches the person as a notice in the language of the moment, and analytics hears of each merge.
void connectHistoryNotices(PromptStore &store, Notices &notices, QObject *context, std::function<bool()> chinese);
}
