// The About window's pages as addresses Qt opens.
#pragma once

#include "document_paths.h"

#include <QUrl>

#include <string_view>

namespace orderflip {

// A page address as the viewer takes it: a relative address names a document of
// this program, an absolute one is used as it is.
QUrl pageUrl(std::string_view address);

}  // namespace orderflip
