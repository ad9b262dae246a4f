#pragma once

#include <QLoggingCategory>

// Developer diagnostics of the language handling (console only; the user's log file is LogService's).
Q_DECLARE_LOGGING_CATEGORY(lcL10n)
