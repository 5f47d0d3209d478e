#pragma once
// The VST2 interface comes from Debian's fst headers, with one layout mended (see there).
#include "../../FstSpeakerArrangement.h"
