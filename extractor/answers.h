// Answers given in advance, so that a run can go without anybody at the console.
#pragma once

#include <optional>

#include "image.h"
#include "reconcile.h"

namespace romdig {

// What to do with an existing file whose size fits neither of the row's lengths.
enum class ExistingPolicy { ask, skip, overwrite };

// Every question of a run either takes its answer from here or is asked.
struct PresetAnswers {
    std::optional<ByteOrder> byteOrder;           // the image's order, taken instead of detecting it
    bool refuseUnknownOrder = false;              // an unrecognised first word ends the run instead of asking
    bool continueScans = false;                   // the scans search the whole image without asking
    std::optional<Reconciliation> sizeMismatch;   // useNames or useAddresses when the counts differ
    ExistingPolicy existing = ExistingPolicy::ask;
};

}  // namespace romdig
