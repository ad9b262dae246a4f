#pragma once

// simdjson is a large header: only the JSON reading code includes it, through this file.
#include <simdjson.h>

namespace lumarquill
{
// One value of a JSON document being read on demand (forward only).
struct JsonValue {
    simdjson::ondemand::value value;
};
}
