#pragma once

namespace wf {

// The password of a Setup lives in this process's memory while it runs; a
// core dump would write it to disk. Called first thing by both programs:
// no core dump of this process, and (on Linux) no reading of its memory by
// other processes of the same user through /proc.
void turnOffCoreDumps();

} // namespace wf
