// How a hot loop gets a copy for newer processors: Windows executables have no
// load-time resolver for clones (GNU ifunc), so the loops are built once, for the
// baseline processor.
#pragma once

#define ORDERFLIP_CLONES
