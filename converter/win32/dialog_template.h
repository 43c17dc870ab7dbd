// A window's control table as an in-memory dialog template, so that Windows lays
// the controls out itself, turning dialog units into pixels by the font's metrics.
#pragma once

#include "controls.h"

#include <vector>
#include <windows.h>

namespace orderflip::win32 {

// An extended dialog template for CreateDialogIndirectParamW and
// DialogBoxIndirectParamW, held in WORDs so that it is suitably aligned.
std::vector<WORD> buildDialogTemplate(const DialogTemplate& layout);

inline const DLGTEMPLATE* templateOf(const std::vector<WORD>& words) {
    return reinterpret_cast<const DLGTEMPLATE*>(words.data());
}

}  // namespace orderflip::win32
