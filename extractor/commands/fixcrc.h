// romdig fixcrc: the header checksum recomputed and stored in the image itself.
#pragma once

#include <iosfwd>
#include <string>

#include "cic_choice.h"

namespace romdig {

struct FixcrcOptions {
    std::string image{};
    CicChoice cic = CicChoice::automatic;
    bool check = false;  // compare only, write nothing
};

// 0: the words are correct (written now, or already), or --check found them correct;
// 1: --check found them different; 2: nothing done (unreadable image or one too short,
// unknown byte order, unknown boot code without --cic, a symlink, a read-only image,
// write failure).
int runFixcrc(const FixcrcOptions& options, std::ostream& out, std::ostream& err);

}  // namespace romdig
