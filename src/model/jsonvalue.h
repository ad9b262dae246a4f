#pragma once

// simdjson is a large header: only the JSON reading code includes it, through this file.
#include <simdjson.h>

#include <QSet>
#include <QString>

namespace lumarquill
{
// One value of a JSON document being read on demand (forward only).
struct JsonValue {
    simdjson::ondemand::value value;
    // When reading a whole library: the tag texts met so far, so that every prompt with the same tag shares
    // one text (a library has a few hundred tags over hundreds of thousands of prompts).
    QSet<QString> *tagPool = nullptr;
};
}
