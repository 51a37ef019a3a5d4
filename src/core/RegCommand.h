#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "core/Hive.h"

namespace vz {

// The administrators' registry command, `vavivizodure reg ...`, which works like the
// reg.exe of Windows on the program's hive:
//
//   reg query KEY [/v NAME | /ve] [/s]
//   reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   reg delete KEY [/v NAME | /ve | /va] [/f]
//   reg export [KEY] FILE [/y]
//   reg import FILE
//
// args are the words after "reg". Results and questions go to out, answers to questions
// ("Yes"/"No") come from in, errors go to err as one line. Returns the exit status: 0 on
// success (a question answered with No included), 1 on any error.
//
// A damaged hive file is never written: add, delete and import fail with one "ERROR: ..."
// line, and query and export read the last good copy after one "WARNING: ..." line on err.
// Names beyond the registry's limits are refused before anything is written.
int RunRegCommand(Hive& hive, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err, std::istream& in);

}  // namespace vz
