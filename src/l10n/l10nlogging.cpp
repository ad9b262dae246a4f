/*
 * Defines lcL10n, with debug messages off until logging rules enable them.
 */
#include "l10n/l10nlogging.h"

Q_LOGGING_CATEGORY(lcL10n, "lumarquill.l10n", QtInfoMsg)
