// The output file's record, shared by the output file and the writer (not
// for other modules: they use output_file.h and writer.h).
#pragma once

#include <cstdint>

namespace dadoz {

class AtomicFile;

struct OutputFile {
  char *parts[4];       // copies of the path parts
  char *full_name;      // the parts joined; empty for the standard output
  AtomicFile *file;     // the temporary that replaces the target; null for stdout
  std::int32_t status;  // the first write failure (29), or 0
};

}  // namespace dadoz
