#pragma once
// What the book tool tests share: the tagged JSON entry points.

// The tagged-JSON text of bookc and bookdump, and the two programs end to end.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "tools/bookc/TaggedJson.h"

namespace booktoolstest {

using bookc::FromTaggedJson;
using bookc::TaggedJsonError;
using bookc::ToTaggedJson;

}  // namespace booktoolstest
