// --jobs: input lines formatted on several threads, written in input order.
#pragma once

#include <string>
#include <vector>

#include "input_lines.hpp"
#include "line_output.hpp"
#include "output_buffer.hpp"

namespace morvik_cli {

// The lines are read on the calling thread and handed out in batches to
// `jobs` threads; one more thread writes each batch as soon as it and every
// batch before it are formatted. A batch ends where the input pauses, so a
// line typed or appended to a followed log is answered without waiting for
// more. The first failure (a write error above all) stops every thread and
// is thrown here.
void write_lines_in_parallel(InputLines& input, unsigned jobs, const LineFormatter& format, OutputBuffer& out);

}  // namespace morvik_cli
