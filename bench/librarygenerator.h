#pragma once

#include "model/prompt.h"

#include <QList>

// Realistic prompt libraries for the benchmarks: titles of 10-60 characters, contents of 200-2,000 characters
// mixing English and Chinese (with the odd {placeholder} and line break), 0-5 tags out of about 200, about
// one prompt in five a favourite, half of them edited. The same count always gives the same library.
namespace librarygenerator
{
[[nodiscard]] QList<lumarquill::Prompt> generate(int count, quint64 seed = 20240309);
}
