#pragma once

#include <QString>
#include <functional>

namespace qv {

// How decoders and windows take user-interface texts: by English identifier;
// the lookup adds the language base and falls back to English.
using TextLookup = std::function<QString(int id)>;

} // namespace qv
